#include "platform/available_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kUnknown = UINT64_MAX;

// The first number of the file, or kUnknown where it holds none ("max" included).
std::uint64_t NumberIn(const std::string& path) {
    std::ifstream file(path);
    std::uint64_t number = 0;
    if (!(file >> number)) {
        return kUnknown;
    }
    return number;
}

std::uint64_t MemoryAvailableToTheSystem() {
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> name >> kilobytes >> unit) {
        if (name == "MemAvailable:") {
            return kilobytes * 1024;
        }
    }
    return kUnknown;
}

// A hierarchy of cgroups that holds the memory controller: where it is mounted, the part of
// the hierarchy the mount shows, and the files of a cgroup's limit and use.
struct MemoryHierarchy {
    std::string mountPoint;
    std::string mountRoot;
    const char* limitFile;
    const char* usageFile;
};

bool HasWord(const std::string& list, const std::string& word) {
    std::stringstream words(list);
    std::string each;
    while (std::getline(words, each, ',')) {
        if (each == word) {
            return true;
        }
    }
    return false;
}

// The mounted memory hierarchies, from /proc/self/mountinfo: cgroup v2 (the unified one, which
// may hold the memory controller) and a v1 hierarchy with the memory controller.
std::vector<MemoryHierarchy> MemoryHierarchies() {
    std::vector<MemoryHierarchy> found;
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountinfo, line)) {
        std::stringstream fields(line);
        std::string id, parent, device, root, mountPoint, field;
        fields >> id >> parent >> device >> root >> mountPoint;
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        fields >> type >> source >> options;
        if (type == "cgroup2") {
            found.push_back({mountPoint, root, "memory.max", "memory.current"});
        } else if (type == "cgroup" && HasWord(options, "memory")) {
            found.push_back({mountPoint, root, "memory.limit_in_bytes", "memory.usage_in_bytes"});
        }
    }
    return found;
}

// The process's cgroup in the hierarchy: the v2 line ("0::/path") or the v1 line that names
// the memory controller; empty when /proc/self/cgroup has neither.
std::string CgroupPath(bool unified) {
    std::ifstream cgroups("/proc/self/cgroup");
    std::string line;
    while (std::getline(cgroups, line)) {
        std::size_t first = line.find(':');
        std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        std::string controllers = line.substr(first + 1, second - first - 1);
        if (unified ? controllers.empty() : HasWord(controllers, "memory")) {
            return line.substr(second + 1);
        }
    }
    return {};
}

// The room left below the limit of the process's cgroup and of each cgroup above it, the
// least of them; kUnknown where none has a limit.
std::uint64_t RoomInCgroups(const MemoryHierarchy& hierarchy, std::string path) {
    if (path.compare(0, hierarchy.mountRoot.size(), hierarchy.mountRoot) == 0) {
        path.erase(0, hierarchy.mountRoot == "/" ? 0 : hierarchy.mountRoot.size());
    }
    std::uint64_t room = kUnknown;
    for (;;) {
        std::string folder = hierarchy.mountPoint + path;
        std::uint64_t limit = NumberIn(folder + "/" + hierarchy.limitFile);
        std::uint64_t usage = NumberIn(folder + "/" + hierarchy.usageFile);
        if (limit != kUnknown && usage != kUnknown) {
            room = std::min(room, limit > usage ? limit - usage : 0);
        }
        if (path.empty() || path == "/") {
            return room;
        }
        std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) {
            return room;
        }
        path.erase(slash);
    }
}

std::uint64_t TestLowering() {
#ifdef VELTRA_AVAILABLE_MEMORY_TEST_HOOK
    const char* asked = std::getenv("VELTRA_TEST_AVAILABLE_MEMORY");
    if (asked != nullptr && *asked != '\0') {
        return std::strtoull(asked, nullptr, 10);
    }
#endif
    return kUnknown;
}

} // namespace

std::uint64_t PlatformAvailableMemory() {
    std::uint64_t available = std::min(MemoryAvailableToTheSystem(), TestLowering());
    for (const MemoryHierarchy& hierarchy : MemoryHierarchies()) {
        std::string path = CgroupPath(hierarchy.limitFile == std::string("memory.max"));
        if (!path.empty()) {
            available = std::min(available, RoomInCgroups(hierarchy, path));
        }
    }
    return available;
}

std::uint64_t PlatformMachineMemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * pageSize : kUnknown;
}
