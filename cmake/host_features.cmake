# Which of the host's own calls the host files may use, as compile definitions of kvr_host_features;
# where one is missing they take their fallback. KVR_PORTABLE_FALLBACKS=ON takes every fallback
# on any host, so that the ways FreeBSD and macOS go are built and tested on Linux too.
#   KVR_HAVE_MEMRCHR           memrchr (glibc, musl, FreeBSD; not macOS)
#   KVR_HAVE_POLL_ON_TERMINAL  poll works on a terminal (not macOS, whose poll answers POLLNVAL)
#   KVR_HAVE_EPOLL             epoll (Linux): a terminal's wake-ups of its writers can be watched
include(CheckCXXSourceCompiles)
option(KVR_PORTABLE_FALLBACKS "Take every host fallback, as a system without Linux's calls would"
       OFF)

add_library(kvr_host_features INTERFACE)
if(KVR_PORTABLE_FALLBACKS)
  message(STATUS "Host calls: every fallback taken (KVR_PORTABLE_FALLBACKS=ON)")
  return()
endif()

# A call, not the symbol's address: in C++ glibc declares memrchr twice (const and not).
check_cxx_source_compiles("#include <string.h>
int main() { static const char s[] = \"a\"; return memrchr(s, 'a', 1) == s ? 0 : 1; }"
                          KVR_HAVE_MEMRCHR)
set(kvr_features "")
if(KVR_HAVE_MEMRCHR)
  target_compile_definitions(kvr_host_features INTERFACE KVR_HAVE_MEMRCHR)
  list(APPEND kvr_features KVR_HAVE_MEMRCHR)
endif()
check_cxx_source_compiles("#include <sys/epoll.h>
int main() { return epoll_create1(EPOLL_CLOEXEC) < 0 && EPOLLET != 0 ? 1 : 0; }" KVR_HAVE_EPOLL)
if(KVR_HAVE_EPOLL)
  target_compile_definitions(kvr_host_features INTERFACE KVR_HAVE_EPOLL)
  list(APPEND kvr_features KVR_HAVE_EPOLL)
endif()
if(NOT APPLE)
  target_compile_definitions(kvr_host_features INTERFACE KVR_HAVE_POLL_ON_TERMINAL)
  list(APPEND kvr_features KVR_HAVE_POLL_ON_TERMINAL)
endif()
list(JOIN kvr_features " " kvr_features)
message(STATUS "Host calls: ${kvr_features}")
