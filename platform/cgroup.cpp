// Reading the memory limit and the processor quota of the process's control groups.
#include "platform/cgroup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// A small kernel file, whole. False if it cannot be read.
bool read_file(const std::string& path, std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f)
    return false;
  text.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (size_t(1) << 20))
    text.append(buf, n);
  std::fclose(f);
  return true;
}

// The first number of a file: false if there is none, "max" reads as UINT64_MAX.
bool read_number(const std::string& path, uint64_t& v) {
  std::string text;
  if (!read_file(path, text))
    return false;
  std::istringstream in(text);
  std::string word;
  if (!(in >> word))
    return false;
  if (word == "max") {
    v = UINT64_MAX;
    return true;
  }
  char* end = nullptr;
  unsigned long long n = std::strtoull(word.c_str(), &end, 10);
  if (end == word.c_str() || word[0] == '-')
    return false;
  v = n;
  return true;
}

bool has_token(const std::string& list, const std::string& token) {
  std::istringstream in(list);
  for (std::string t; std::getline(in, t, ',');)
    if (t == token)
      return true;
  return false;
}

// Mount points escape blanks and a few other bytes as \ooo.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\\' && i + 3 < s.size() && s.find_first_not_of("01234567", i + 1) >= i + 4) {
      out += char(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else
      out += s[i];
  }
  return out;
}

// The directories, from the process's own group up to the mount point, of one
// hierarchy: version 2 (controller empty) or the version 1 hierarchy holding the
// controller. Empty if the process is in no such hierarchy or it is not mounted.
std::vector<std::string> group_directories(const std::string& root, const std::string& controller) {
  const bool v2 = controller.empty();
  std::vector<std::string> dirs;

  // "id:controllers:path"; version 2 is the line "0::path".
  std::string text, groupPath;
  bool found = false;
  if (!read_file(root + "/proc/self/cgroup", text))
    return dirs;
  std::istringstream lines(text);
  for (std::string line; !found && std::getline(lines, line);) {
    size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos)
      continue;
    std::string id = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1);
    if (v2 ? (id == "0" && controllers.empty()) : has_token(controllers, controller)) {
      groupPath = line.substr(b + 1);
      found = true;
    }
  }
  if (!found || groupPath.empty() || groupPath[0] != '/')
    return dirs;

  // "id parent dev root mountpoint options [optional fields] - fstype source superoptions"
  if (!read_file(root + "/proc/self/mountinfo", text))
    return dirs;
  std::istringstream mounts(text);
  std::string mountRoot, mountPoint;
  found = false;
  for (std::string line; !found && std::getline(mounts, line);) {
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;)
      f.push_back(w);
    auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() < 5 || dash == f.end() || dash + 1 == f.end())
      continue;
    const std::string& fstype = *(dash + 1);
    std::string superOptions = dash + 3 < f.end() ? *(dash + 3) : "";
    if (v2 ? fstype == "cgroup2" : (fstype == "cgroup" && has_token(superOptions, controller))) {
      mountRoot = unescape(f[3]);
      mountPoint = unescape(f[4]);
      found = true;
    }
  }
  if (!found)
    return dirs;

  // The mount shows the hierarchy from mountRoot down (a container sees its own
  // group as the root): the process's group is the part of its path below that.
  // A path outside what is mounted leaves the mount point itself.
  std::string below;
  if (mountRoot == "/")
    below = groupPath;
  else if (groupPath.compare(0, mountRoot.size(), mountRoot) == 0 &&
           (groupPath.size() == mountRoot.size() || groupPath[mountRoot.size()] == '/'))
    below = groupPath.substr(mountRoot.size());
  while (!below.empty() && below.back() == '/')
    below.pop_back();

  for (;;) {
    dirs.push_back(root + mountPoint + below);
    if (below.empty())
      break;
    below.erase(below.rfind('/'));
  }
  return dirs;
}

// Version 1 counts "no limit" as the largest page count the kernel keeps.
const uint64_t Unlimited = uint64_t(1) << 62;

// A named number of memory.stat ("name value" lines); false if it has none.
bool stat_number(const std::string& dir, const std::string& name, uint64_t& v) {
  std::string text;
  if (!read_file(dir + "/memory.stat", text))
    return false;
  std::istringstream lines(text);
  for (std::string key; lines >> key;) {
    unsigned long long n;
    if (!(lines >> n))
      return false;
    if (key == name) {
      v = n;
      return true;
    }
  }
  return false;
}

// The least room over the directories, or false if none of them has the limit file.
// The usage counts the group's file cache, which the kernel reclaims before it
// would fail an allocation: its inactive part (the kernel's own estimate of what is
// free counts that too) is room, read under the first name of `reclaimable` the
// group's memory.stat has.
bool memory_room_in(const std::vector<std::string>& dirs, const char* limitFile, const char* usageFile,
                    const std::vector<const char*>& reclaimable, uint64_t& room) {
  bool any = false;
  room = UINT64_MAX;
  for (const std::string& d : dirs) {
    uint64_t limit, usage = 0, cache = 0;
    if (!read_number(d + "/" + limitFile, limit))
      continue;
    any = true;
    if (limit >= Unlimited)
      continue;
    read_number(d + "/" + usageFile, usage);
    for (const char* name : reclaimable)
      if (stat_number(d, name, cache))
        break;
    usage -= std::min(usage, cache);
    room = std::min(room, limit > usage ? limit - usage : 0);
  }
  return any;
}

}  // namespace

uint64_t cgroup_memory_room(const std::string& root) {
  uint64_t room;
  if (memory_room_in(group_directories(root, ""), "memory.max", "memory.current", { "inactive_file" }, room))
    return room;
  // Version 1 counts the group and its children as total_*; an older kernel has
  // only "cache", all of the group's page cache.
  if (memory_room_in(group_directories(root, "memory"), "memory.limit_in_bytes", "memory.usage_in_bytes",
                     { "total_inactive_file", "cache" }, room))
    return room;
  return UINT64_MAX;
}

namespace {

// Rounded up: a quota of 2.5 processors keeps three threads busy part of the time.
int processors_for(uint64_t quota, uint64_t period) {
  if (period == 0 || quota == UINT64_MAX)
    return 0;
  uint64_t n = std::max<uint64_t>((quota + period - 1) / period, 1);
  return int(std::min<uint64_t>(n, 1 << 20));
}

// The lesser of two processor limits, 0 meaning none.
int least_processors(int a, int b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

}  // namespace

int cgroup_cpu_limit(const std::string& root) {
  // Version 2: cpu.max holds "quota period", the quota "max" without a limit.
  bool any = false;
  int limit = 0;
  for (const std::string& d : group_directories(root, "")) {
    std::string text;
    if (!read_file(d + "/cpu.max", text))
      continue;
    any = true;
    std::istringstream in(text);
    std::string quota;
    uint64_t period = 0;
    if (!(in >> quota >> period) || quota == "max")
      continue;
    char* end = nullptr;
    uint64_t q = std::strtoull(quota.c_str(), &end, 10);
    if (end != quota.c_str() && quota[0] != '-')
      limit = least_processors(limit, processors_for(q, period));
  }
  if (any)
    return limit;

  // Version 1: a quota of -1 is no limit.
  for (const std::string& d : group_directories(root, "cpu")) {
    std::string text;
    uint64_t period;
    if (!read_file(d + "/cpu.cfs_quota_us", text) || !read_number(d + "/cpu.cfs_period_us", period))
      continue;
    long long q = std::strtoll(text.c_str(), nullptr, 10);
    if (q > 0)
      limit = least_processors(limit, processors_for(uint64_t(q), period));
  }
  return limit;
}
