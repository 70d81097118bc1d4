#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

// Files whose names are raw bytes that need not be text at all, as an archive unpacked with
// another code page leaves them. A juce::String cannot carry such a name, so these go by bytes.

// Writes a file of this content directly in the folder, under exactly these name bytes.
inline bool writeByteNamedFile (const juce::File& folder, const std::string& name, const std::string& content)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    const auto descriptor = open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;

    const auto written = write (descriptor, content.data(), content.size());
    close (descriptor);
    return written == (ssize_t) content.size();
}

// Removes the folder and all it holds when it goes out of scope, before any JUCE call can list
// it: JUCE's own deleteRecursively lists a folder with the directory iterator that breaks on
// such names.
struct FolderRemovedByBytes
{
    std::string path;

    explicit FolderRemovedByBytes (const juce::File& folder) :
        path (folder.getFullPathName().toStdString()) {}
    explicit FolderRemovedByBytes (std::string folderPath) :
        path (std::move (folderPath)) {}

    ~FolderRemovedByBytes()
    {
        std::error_code error;
        std::filesystem::remove_all (path, error);
    }

    JUCE_DECLARE_NON_COPYABLE (FolderRemovedByBytes)
};
