#pragma once

#include <QString>

#include <archive.h>
#include <archive_entry.h>

// libarchive, loaded the first time a 7z pack is read rather than at every
// start: it brings eight shared libraries with it (nettle, acl, lzma, zstd,
// lz4, bz2, xml2 and itself), and most extras folders hold no 7z pack. Only
// what SevenZipPack calls is here.
struct ArchiveLibrary {
    decltype(&::archive_read_new) read_new = nullptr;
    decltype(&::archive_read_free) read_free = nullptr;
    decltype(&::archive_read_support_format_7zip) support_format_7zip = nullptr;
    decltype(&::archive_read_set_callback_data) set_callback_data = nullptr;
    decltype(&::archive_read_set_read_callback) set_read_callback = nullptr;
    decltype(&::archive_read_set_seek_callback) set_seek_callback = nullptr;
    decltype(&::archive_read_open1) open1 = nullptr;
    decltype(&::archive_read_next_header) next_header = nullptr;
    decltype(&::archive_read_data) read_data = nullptr;
    decltype(&::archive_read_data_block) read_data_block = nullptr;
    decltype(&::archive_read_has_encrypted_entries) has_encrypted_entries = nullptr;
    decltype(&::archive_error_string) error_string = nullptr;
    decltype(&::archive_set_error) set_error = nullptr;
    decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8 = nullptr;
    decltype(&::archive_entry_size) entry_size = nullptr;
    decltype(&::archive_entry_filetype) entry_filetype = nullptr;
    decltype(&::archive_entry_is_data_encrypted) entry_is_data_encrypted = nullptr;

    // The library, loaded at the first call (from any thread) and kept; null,
    // with why, when it cannot be loaded.
    static const ArchiveLibrary *get(QString *problem);
};
