// FloorIO: what the floor programs share: a growing byte buffer kept from
// photo to photo, a whole file read into it, and one written from it with
// one write and one fdatasync. POSIX calls only, written as C would be.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct TBuffer {
  unsigned char* data = nullptr;
  size_t size = 0, capacity = 0;
  void Reserve(size_t n) {
    if (n <= capacity) return;
    data = static_cast<unsigned char*>(std::realloc(data, n));
    if (!data) {
      std::perror("floor: out of memory");
      std::exit(1);
    }
    capacity = n;
  }
  void Append(const void* bytes, size_t n) {
    if (size + n > capacity) Reserve(std::max(size + n, capacity * 2));
    std::memcpy(data + size, bytes, n);
    size += n;
  }
};

inline bool ReadFile(const char* path, TBuffer& in) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  in.Reserve(size_t(st.st_size));
  size_t got = 0;
  while (got < size_t(st.st_size)) {
    const ssize_t n = read(fd, in.data + got, size_t(st.st_size) - got);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    got += size_t(n);
  }
  close(fd);
  in.size = got;
  return got == size_t(st.st_size);
}

inline bool WriteFile(const char* path, const TBuffer& out) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < out.size) {
    const ssize_t n = write(fd, out.data + done, out.size - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      close(fd);
      return false;
    }
    done += size_t(n);
  }
  const bool synced = fdatasync(fd) == 0;
  return close(fd) == 0 && synced;
}
