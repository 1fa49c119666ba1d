// The banner screen: the framed title over rows 1 to 11 and the window below it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvr {

inline constexpr size_t kBannerRows = 11;
inline constexpr size_t kBannerBytes = kBannerRows * 80 * 2;  // character/attribute pairs

// The banner as PutScreenCells takes it: 11 rows of 80 cells, blanks where the name, version and
// year go.
extern const std::array<uint8_t, kBannerBytes> BannerImage;

// The program's name, version and year as the banner's panel shows them.
inline constexpr char kProgramName[] = "KVR_Dump";
inline constexpr char kProgramVersion[] = KVR_VERSION;
inline constexpr char kProgramYear[] = "1995";

// The window below the banner: columns 1 to 80, rows kWindowTop to WindowBottomFor(rows) on a
// screen of rows rows, row 12 left blank between. ShowBanner finds the bottom as the row its line
// ends reach, which is this.
inline constexpr int kWindowTop = 13;
inline constexpr int kMostWindowBottom = 61;
constexpr int WindowBottomFor(int screen_rows) {
  return screen_rows < kMostWindowBottom ? screen_rows : kMostWindowBottom;
}

// Paints the banner over rows 1 to 11 and makes the window rows 13 to the bottom row (to row 61
// at most; refused on a screen narrower than 80 columns), cursor at its top-left, CurrentAttr
// light red on black. Runs once, first.
void ShowBanner();

}  // namespace kvr
