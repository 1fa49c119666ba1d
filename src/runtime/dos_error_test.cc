/*
 * Checks DosErrorOf against one table, where a row holds a host error and the DOS numbers expected
 * for the creation, a write and the close. The numbers are written out, so a changed enum value
 * fails here.
 */
#include "runtime/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/host_facts.h"

namespace kvr {
namespace {

TEST(DosErrorOf, MapsEachHostErrorForEveryOperation) {
  // EINVAL, EBADF and EPIPE reach the default branch, hence 5, 101, 101.
  struct Case {
    int err;
    int create, write, close;
  } const cases[] = {
      {ENOENT, 3, 3, 3},
      {ENOTDIR, 3, 3, 3},
      {ENAMETOOLONG, 3, 3, 3},
      {ELOOP, 3, 3, 3},
      {EMFILE, 4, 4, 4},
      {ENFILE, 4, 4, 4},
      {EACCES, 5, 5, 5},
      {EPERM, 5, 5, 5},
      {EISDIR, 5, 5, 5},
      {ETXTBSY, 5, 5, 5},
      {EROFS, 150, 150, 150},
      {ENOSPC, 101, 101, 101},
      {EDQUOT, 101, 101, 101},
      {EFBIG, 101, 101, 101},
      {EIO, 162, 162, 162},
      {EINVAL, 5, 101, 101},
      {EBADF, 5, 101, 101},
      {EPIPE, 5, 101, 101},
      {kHostErrnoIsInputFile, 5, 5, 5},
      {kHostErrnoHidesInputFile, 5, 5, 5},
      {kHostErrnoLinksToInputFile, 5, 5, 5},
      {kHostErrnoLinksToInputName, 5, 5, 5},
      {kHostErrnoShortWrite, 101, 101, 101},
  };
  for (const Case& c : cases) {
    // Names the failing row by its number, since the expectations are shared.
    SCOPED_TRACE(c.err);
    EXPECT_EQ(DosErrorOf(c.err, FileOperation::kCreate), c.create);
    EXPECT_EQ(DosErrorOf(c.err, FileOperation::kWrite), c.write);
    EXPECT_EQ(DosErrorOf(c.err, FileOperation::kClose), c.close);
  }
}

}  // namespace
}  // namespace kvr
