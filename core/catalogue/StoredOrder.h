#pragma once

#include <QtEndian>
#include <QtGlobal>

#include <memory>
#include <span>
#include <vector>

// Entries in an order the store keeps beside the catalogue (title order):
// served in place from the stored bytes, which stay alive with it, when they
// are this machine's 4-byte integers on a 4-byte boundary; else a copy.
class StoredOrder
{
public:
    StoredOrder() = default;
    explicit StoredOrder(std::vector<int> entries) : m_copy(std::move(entries)) {}
    // count little-endian 32-bit entries at bytes, already checked.
    StoredOrder(std::shared_ptr<const void> owner, const char *bytes, size_t count)
    {
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && quintptr(bytes) % alignof(int) == 0) {
            m_owner = std::move(owner);
            m_inPlace = std::span<const int>(reinterpret_cast<const int *>(bytes), count);
            return;
        }
        m_copy.reserve(count);
        for (size_t i = 0; i < count; ++i)
            m_copy.push_back(int(qFromLittleEndian<quint32>(bytes + 4 * i)));
    }

    std::span<const int> entries() const { return isInPlace() ? m_inPlace : std::span<const int>(m_copy); }
    size_t size() const { return entries().size(); }
    bool isInPlace() const { return m_inPlace.data() != nullptr; }

private:
    std::shared_ptr<const void> m_owner;
    std::span<const int> m_inPlace;
    std::vector<int> m_copy;
};
