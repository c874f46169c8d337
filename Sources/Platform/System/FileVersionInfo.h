#pragma once
// Version information of files: stands in for the version resource of a
// Windows binary. Every program, shared library and module of the project
// carries the project's version as an ELF note (cmake/qz_version_note.c.in);
// these routines read it from the file alone, without loading the binary, so
// a foreign or broken file never runs any code.

#include <QtCore/QString>

#include <optional>

namespace FileVersionInfo {

// The four numbers of a file version, as a Windows version resource has them.
struct Version {
    quint16 major = 0;
    quint16 minor = 0;
    quint16 release = 0;
    quint16 build = 0;
    friend bool operator==(const Version &, const Version &) = default;
};

// The version compiled into the binary of that name; nothing when the file is
// missing, is no ELF file or carries no version.
std::optional<Version> read(const QString &fileName);

// The version compiled into the running program.
std::optional<Version> ofRunningProgram();

// "1.0.0.1" to its numbers: up to four decimal parts, missing parts 0;
// nothing when a part is no number or above 65535.
std::optional<Version> parse(QStringView text);

} // namespace FileVersionInfo
