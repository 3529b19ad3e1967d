/*
 * Binds the libarchive calls at run time and hands them out as one table of function pointers.
 * get() runs load() on its first call and keeps the outcome, good or bad, so a failed load is not
 * tried again while the program runs. The table is given out only when every name was found;
 * otherwise the caller gets null and the reason.
 */
#include "core/extras/ArchiveLibrary.h"

#include <QLibrary>

namespace {

struct Loaded {
    ArchiveLibrary functions;
    QString problem; // empty when loaded
};

Loaded load()
{
    Loaded loaded;
    // Never unloaded: the QLibrary going out of scope leaves it in place.
    QLibrary library(QStringLiteral("archive"), 13);
    if (!library.load()) {
        loaded.problem = QStringLiteral("libarchive could not be loaded (%1), so 7z packs cannot be read; "
                                        "installing libarchive13 mends this")
                             .arg(library.errorString());
        return loaded;
    }
    ArchiveLibrary &f = loaded.functions;
    bool whole = true;
    // Looks one name up and casts it to the type of the field it fills; decltype gives a reference
    // type here, which has to be stripped before the cast. One name not found leaves whole false
    // for good, whatever resolves after it.
    const auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        whole = whole && function;
    };
    resolve(f.read_new, "archive_read_new");
    resolve(f.read_free, "archive_read_free");
    resolve(f.support_format_7zip, "archive_read_support_format_7zip");
    resolve(f.set_callback_data, "archive_read_set_callback_data");
    resolve(f.set_read_callback, "archive_read_set_read_callback");
    resolve(f.set_seek_callback, "archive_read_set_seek_callback");
    resolve(f.open1, "archive_read_open1");
    resolve(f.next_header, "archive_read_next_header");
    resolve(f.read_data, "archive_read_data");
    resolve(f.read_data_block, "archive_read_data_block");
    resolve(f.has_encrypted_entries, "archive_read_has_encrypted_entries");
    resolve(f.error_string, "archive_error_string");
    resolve(f.set_error, "archive_set_error");
    resolve(f.entry_pathname_utf8, "archive_entry_pathname_utf8");
    resolve(f.entry_size, "archive_entry_size");
    resolve(f.entry_filetype, "archive_entry_filetype");
    resolve(f.entry_is_data_encrypted, "archive_entry_is_data_encrypted");
    if (!whole)
        loaded.problem = QStringLiteral("the libarchive found (%1) is too old to read 7z packs").arg(library.fileName());
    return loaded;
}

} // namespace

const ArchiveLibrary *ArchiveLibrary::get(QString *problem)
{
    static const Loaded loaded = load(); // made once, also with several threads asking
    // The caller's problem is written only on this path; on success it stays as it was.
    if (!loaded.problem.isEmpty()) {
        *problem = loaded.problem;
        return nullptr;
    }
    return &loaded.functions;
}
