#pragma once

// Memory figures of this process and of the processes it started, as the kernel counts them,
// and where the memory tests leave their reports.
//
// Resident memory is read from /proc/<pid>/smaps_rollup rather than VmRSS in
// /proc/<pid>/status: the status figure comes from counters the kernel keeps per CPU and sums
// loosely, so it can be off by hundreds of KB, too coarse for a leak bound; smaps_rollup walks
// the page tables and is exact. It also gives PSS, which shares each page among the processes
// that map it, so a tree of processes (the web view's) can be added up without counting the
// libraries they share several times.
#include <malloc.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test
{
struct ResidentMemory
{
    int64_t rssKiB = 0;
    int64_t pssKiB = 0;
    int64_t anonymousKiB = 0; // of the RSS, what is not a file's pages (heap, stacks)
};

// Nothing when the process has gone or the kernel gives no rollup.
inline std::optional<ResidentMemory> residentMemoryOf (pid_t pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/smaps_rollup");
    std::optional<ResidentMemory> result;
    // After a header line of address ranges, one "Key:  value kB" line per figure.
    for (std::string line; std::getline (file, line);)
    {
        std::istringstream fields (line);
        std::string key;
        int64_t kib = 0;
        if (! (fields >> key >> kib))
            continue;
        if (key == "Rss:")
            (result ? *result : result.emplace()).rssKiB = kib;
        else if (key == "Pss:")
            (result ? *result : result.emplace()).pssKiB = kib;
        else if (key == "Anonymous:")
            (result ? *result : result.emplace()).anonymousKiB = kib;
    }
    return result;
}

inline ResidentMemory residentMemory()
{
    return residentMemoryOf (getpid()).value_or (ResidentMemory {});
}

// The bytes the C allocator has handed out and not had back, in every arena.
inline int64_t heapInUseBytes()
{
    const auto info = mallinfo2();
    return static_cast<int64_t> (info.uordblks + info.hblkhd);
}

struct ChildProcessMemory
{
    pid_t pid = 0;
    std::string name;
    ResidentMemory memory;
};

// Every live descendant of this process (children, their children...), with its memory.
inline std::vector<ChildProcessMemory> descendantsMemory()
{
    struct Entry { pid_t pid, parent; std::string name; };
    std::vector<Entry> all;
    for (const auto& dir : std::filesystem::directory_iterator ("/proc"))
    {
        const auto base = dir.path().filename().string();
        if (base.find_first_not_of ("0123456789") != std::string::npos)
            continue;
        std::ifstream stat (dir.path() / "stat");
        std::string line;
        if (! std::getline (stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const auto open = line.find ('('), close = line.rfind (')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::istringstream rest (line.substr (close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        // The program's file name says more than the kernel's 15-character name.
        std::ifstream cmdline (dir.path() / "cmdline");
        std::string program;
        std::getline (cmdline, program, '\0');
        const auto name = program.empty() ? line.substr (open + 1, close - open - 1)
                                          : std::filesystem::path (program).filename().string();
        all.push_back ({ static_cast<pid_t> (std::stol (base)), parent, name });
    }

    std::vector<ChildProcessMemory> found;
    std::vector<pid_t> parents { getpid() };
    while (! parents.empty())
    {
        const auto parent = parents.back();
        parents.pop_back();
        for (const auto& entry : all)
            if (entry.parent == parent)
            {
                parents.push_back (entry.pid);
                if (const auto memory = residentMemoryOf (entry.pid))
                    found.push_back ({ entry.pid, entry.name, *memory });
            }
    }
    return found;
}

inline double mib (int64_t kib)
{
    return static_cast<double> (kib) / 1024.0;
}

// Prints a report and keeps it as <name>.txt in $VELMORA_ARTEFACT_DIR (else the working
// folder), for the release notes.
inline void publishReport (const std::string& name, const std::string& text)
{
    std::cout << "\n" << text << std::flush;
    const char* dir = std::getenv ("VELMORA_ARTEFACT_DIR");
    const std::filesystem::path folder = dir != nullptr && *dir != '\0' ? dir : ".";
    std::error_code ignored;
    std::filesystem::create_directories (folder, ignored);
    std::ofstream (folder / (name + ".txt")) << text;
}
} // namespace velmora::test
