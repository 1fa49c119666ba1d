// The banner image, generated from its boxes at compile time, and the steps that paint it.
#include "console/banner.h"

#include <initializer_list>
#include <utility>

#include "console/console.h"

namespace kvr {
namespace {

constexpr int kCols = 80;

constexpr uint8_t kVertical = 0xB3, kHorizontal = 0xC4;
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;

// Attributes: shadowed box edges on cyan, the black panel, and the panel's light red text.
constexpr uint8_t kDarkEdge = 0x38, kLightEdge = 0x3B, kTitle = 0x3E;
// The low four bits are the text colour and the next three the background: 0x30 is black on cyan,
// 0x3F white on cyan, 0x0C light red on black.
constexpr uint8_t kInnerDark = 0x30, kInnerLight = 0x3F, kPanel = 0x0F, kPanelText = 0x0C;

// The space after \xAE also ends the escape, which would otherwise take in any hex digits that
// follow. The 23 characters fill columns 29 to 51 of row 2.
constexpr char kTitleText[] = "\xAE KVR Online Services \xAF";
constexpr char kNoticeLeft[] = "Copyright";              // columns 33 to 41
constexpr char kNoticeRight[] = " KVR Online Services";  // from column 47, to 68

// Characters and attributes are set by separate methods, so a cell is complete after both. Rows
// and columns count from 1, and an index out of range fails to compile, as the image is built in a
// constant expression.
struct Image {
  std::array<uint8_t, kBannerBytes> bytes{};

  // Row 7, column 21 gives (6 * 80 + 20) * 2 = 1000 for the character; its attribute follows at
  // 1001.
  constexpr void Ch(int row, int col, uint8_t c) { bytes[((row - 1) * kCols + col - 1) * 2] = c; }
  constexpr void Attr(int row, int from, int to, uint8_t a) {
    for (int col = from; col <= to; ++col)
      bytes[((row - 1) * kCols + col - 1) * 2 + 1] = a;
  }
  constexpr void Line(int row, int from, int to, uint8_t c) {
    for (int col = from; col <= to; ++col)
      Ch(row, col, c);
  }
  // Does not stop at the row's end: a text that is too long would run on into the next row.
  constexpr void Text(int row, int col, const char* text) {
    for (; *text != '\0'; ++text)
      Ch(row, col++, static_cast<uint8_t>(*text));
  }
  // A large box's top or bottom edge row.
  constexpr void Edge(int row, uint8_t left, uint8_t right, bool top) {
    Ch(row, 1, left);
    Line(row, 2, 77, kHorizontal);
    Ch(row, 78, right);
    if (top) {
      Attr(row, 1, 77, kDarkEdge);
    } else {
      // The top edge is dark up to column 77 and the bottom one light from column 2, which makes
      // the shadow; the corner columns 1 and 78 are the same in both.
      Attr(row, 1, 1, kDarkEdge);
      Attr(row, 2, 77, kLightEdge);
    }
    Attr(row, 78, 78, kLightEdge);
  }
  // The characters of the three small boxes' top (row 5) or bottom (row 9) edges, inside the
  // large box's sides.
  constexpr void SmallEdges(int row, uint8_t left, uint8_t right) {
    Ch(row, 1, kVertical);
    // The first element names the pair type for the braced ones after it. Attributes are left to
    // the caller, since rows 5 and 9 differ in them.
    for (auto [from, to] : {std::pair{3, 5}, {7, 72}, {74, 76}}) {
      Ch(row, from, left);
      Line(row, from + 1, to - 1, kHorizontal);
      Ch(row, to, right);
    }
    Ch(row, 78, kVertical);
  }
  // A row of the three small boxes' sides (rows 6 to 8).
  constexpr void Sides(int row) {
    for (int col : {1, 3, 5, 7, 72, 74, 76, 78})
      Ch(row, col, kVertical);
    Attr(row, 1, 2, kDarkEdge);
    Attr(row, 3, 4, kInnerDark);
    Attr(row, 5, 6, kInnerLight);
    Attr(row, 7, 7, kInnerDark);
    Attr(row, 8, 71, kPanel);
    Attr(row, 72, 73, kInnerLight);
    Attr(row, 74, 75, kInnerDark);
    Attr(row, 76, 77, kInnerLight);
    Attr(row, 78, 78, kLightEdge);
  }
};

constexpr Image MakeBanner() {
  Image im;
  // Must run first: it blanks whole rows, and the later steps draw over them.
  for (int row = 1; row <= static_cast<int>(kBannerRows); ++row) {
    im.Line(row, 1, kCols, ' ');
    im.Attr(row, 79, 80, kPanel);
  }
  im.Edge(1, kTopLeft, kTopRight, true);
  im.Ch(2, 1, kVertical);
  im.Text(2, 29, kTitleText);
  im.Ch(2, 78, kVertical);
  im.Attr(2, 1, 28, kDarkEdge);
  im.Attr(2, 29, 77, kTitle);
  im.Attr(2, 78, 78, kLightEdge);
  im.Edge(3, kBottomLeft, kBottomRight, false);
  im.Edge(4, kTopLeft, kTopRight, true);

  im.SmallEdges(5, kTopLeft, kTopRight);
  im.Attr(5, 1, 2, kDarkEdge);
  im.Attr(5, 3, 4, kInnerDark);
  im.Attr(5, 5, 6, kInnerLight);
  im.Attr(5, 7, 71, kInnerDark);
  im.Attr(5, 72, 73, kInnerLight);
  im.Attr(5, 74, 75, kInnerDark);
  im.Attr(5, 76, 77, kInnerLight);
  im.Attr(5, 78, 78, kLightEdge);

  for (int row = 6; row <= 8; ++row)
    im.Sides(row);
  // Stands right before column 22, where ShowBanner writes the version.
  im.Ch(7, 21, 'v');
  im.Text(7, 33, kNoticeLeft);
  im.Text(7, 47, kNoticeRight);
  // Has to follow Sides, which gives columns 8 to 71 of this row the plain panel attribute.
  im.Attr(7, 11, 24, kPanelText);
  im.Attr(7, 33, 71, kPanelText);

  im.SmallEdges(9, kBottomLeft, kBottomRight);
  im.Attr(9, 1, 2, kDarkEdge);
  im.Attr(9, 3, 3, kInnerDark);
  im.Attr(9, 4, 6, kInnerLight);
  im.Attr(9, 7, 7, kInnerDark);
  im.Attr(9, 8, 73, kInnerLight);
  im.Attr(9, 74, 74, kInnerDark);
  im.Attr(9, 75, 77, kInnerLight);
  im.Attr(9, 78, 78, kLightEdge);

  im.Ch(10, 1, kVertical);
  im.Ch(10, 78, kVertical);
  im.Attr(10, 1, 77, kDarkEdge);
  im.Attr(10, 78, 78, kLightEdge);
  im.Edge(11, kBottomLeft, kBottomRight, false);
  return im;
}

// sizeof counts the closing zero, hence the - 1: 9 characters in 9 columns and 20 in 22. Columns
// 42 to 46 stay free for the year.
static_assert(sizeof kNoticeLeft - 1 <= 41 - 33 + 1 && sizeof kNoticeRight - 1 <= 68 - 47 + 1);

// Line ends written after a clear that bring the cursor to the window's bottom row.
constexpr int kLineEndsToBottom = kMostWindowBottom - 1;

}  // namespace

constinit const std::array<uint8_t, kBannerBytes> BannerImage = MakeBanner().bytes;

void ShowBanner() {
  ClearScreen();
  for (int i = 0; i < kLineEndsToBottom; ++i)
    ConsoleWriteLine("");
  // Read before the cursor moves again. On 25 rows the line ends stop at row 25, on 70 rows they
  // reach 61.
  const uint8_t bottom = static_cast<uint8_t>(CursorRow());
  SetTextBackground(0);
  PutScreenCells(BannerImage.data(), BannerImage.size());
  SetTextColor(12);
  MoveCursor(9, 7);
  ConsoleWrite(kProgramName);
  MoveCursor(22, 7);
  ConsoleWrite(kProgramVersion);
  MoveCursor(43, 7);
  ConsoleWrite(kProgramYear);
  // Comes last because cursor positions count from the window's corner: the texts above need
  // whole-screen rows, while 1, 1 below means row 13.
  SetWindow(1, kWindowTop, kCols, bottom);
  MoveCursor(1, 1);
}

}  // namespace kvr
