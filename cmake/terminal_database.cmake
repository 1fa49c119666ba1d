# Finds the terminal database's header (term.h) and library the way the platform ships them, and
# makes them the target kvr_terminal_database: ncurses' libtinfo where it is built apart (Debian,
# Fedora, FreeBSD's tinfow), else the whole ncursesw or ncurses (Alpine, macOS, builds of ncursesw
# alone), each through pkg-config where it has a file, else by name, and last through CMake's
# Curses module. Says which it took. Only setupterm, tigetflag, tigetstr and del_curterm are
# used, which every one of them has.
#
# KVR_TINFO_LOOKUP=OFF skips libtinfo, as on a platform without it. KVR_TERMINAL_DATABASE=OFF
# builds without any (a cross build whose target lacks the library): every terminal type then
# has no entry, so no screen is drawn, as with TERM=dumb.
option(KVR_TINFO_LOOKUP "Look for ncurses' libtinfo before the whole ncurses" ON)
option(KVR_TERMINAL_DATABASE "Read the terminal database (ncurses); OFF only for a target without it"
       ON)

add_library(kvr_terminal_database INTERFACE)
if(NOT KVR_TERMINAL_DATABASE)
  target_compile_definitions(kvr_terminal_database INTERFACE KVR_NO_TERMINAL_DATABASE)
  message(STATUS "Terminal database: none (KVR_TERMINAL_DATABASE=OFF): no screen is drawn")
  return()
endif()

find_package(PkgConfig QUIET)
set(kvr_candidates ncursesw ncurses)
if(KVR_TINFO_LOOKUP)
  list(PREPEND kvr_candidates tinfow tinfo)
endif()

set(kvr_found "")
foreach(candidate IN LISTS kvr_candidates)
  if(PKG_CONFIG_FOUND)
    # Only the module's directories and libraries are taken: its other flags (ncursesw's
    # _XOPEN_SOURCE) would narrow what the C library declares to every other file.
    pkg_check_modules(KVR_PC_${candidate} QUIET ${candidate})
    if(KVR_PC_${candidate}_FOUND)
      find_path(KVR_TERM_INCLUDE_DIR term.h HINTS ${KVR_PC_${candidate}_INCLUDE_DIRS}
                PATH_SUFFIXES ncursesw ncurses)
      if(KVR_TERM_INCLUDE_DIR)
        set(kvr_libraries ${KVR_PC_${candidate}_LINK_LIBRARIES})
        if(NOT kvr_libraries)
          set(kvr_libraries ${KVR_PC_${candidate}_LIBRARIES})
        endif()
        set(kvr_found "lib${candidate} (pkg-config ${candidate}: ${kvr_libraries})")
        break()
      endif()
    endif()
  endif()
  find_library(KVR_LIBRARY_${candidate} NAMES ${candidate})
  if(KVR_LIBRARY_${candidate})
    find_path(KVR_TERM_INCLUDE_DIR term.h PATH_SUFFIXES ncursesw ncurses)
    if(KVR_TERM_INCLUDE_DIR)
      set(kvr_libraries ${KVR_LIBRARY_${candidate}})
      set(kvr_found "lib${candidate} (${kvr_libraries})")
      break()
    endif()
  endif()
endforeach()

if(NOT kvr_found)
  set(CURSES_NEED_WIDE TRUE)
  find_package(Curses)
  if(NOT CURSES_FOUND)
    unset(CURSES_NEED_WIDE)
    find_package(Curses)
  endif()
  if(CURSES_FOUND)
    find_path(KVR_TERM_INCLUDE_DIR term.h HINTS ${CURSES_INCLUDE_DIRS} PATH_SUFFIXES ncursesw ncurses)
    set(kvr_libraries ${CURSES_LIBRARIES})
    set(kvr_found "curses (CMake's Curses module: ${kvr_libraries})")
  endif()
endif()

if(NOT kvr_found OR NOT KVR_TERM_INCLUDE_DIR)
  message(FATAL_ERROR "No terminal database found: kvr_dmp needs ncurses' term.h and libtinfo, "
                      "libncursesw or libncurses (Debian: libncurses-dev; Alpine: ncurses-dev), "
                      "or -DKVR_TERMINAL_DATABASE=OFF to build without one")
endif()
target_include_directories(kvr_terminal_database INTERFACE ${KVR_TERM_INCLUDE_DIR})
target_link_libraries(kvr_terminal_database INTERFACE ${kvr_libraries})
message(STATUS "Terminal database: ${kvr_found}, term.h in ${KVR_TERM_INCLUDE_DIR}")
