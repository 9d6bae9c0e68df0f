/*
 * Draws boxes, buttons and shadows directly into the screen's cells and keeps a stack of whole
 * saved screens with which they are taken away again. A window's user saves the screen, draws over
 * it and restores it, so windows close in the reverse order of their opening. Drawing goes through
 * CellAt, which drops cells off the screen, so a box may hang over an edge. DrawBox works in
 * layers, where later parts cover earlier ones, and its order of steps matters.
 */
#include "screen/windows.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "platform/text_screen.h"
#include "screen/console.h"
#include "screen/video.h"

namespace {

// One saved screen: CurrentAttribute, cursor column, cursor row, then the 4000 screen bytes.
constexpr size_t kBlockBytes = 3 + kScreenBytes;

// Slots below held own their blocks; the slots from held upwards are empty.
std::array<std::unique_ptr<uint8_t[]>, kScreenStackDepth> stack;
int held = 0;

uint8_t* CellAt(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return nullptr;
  return ScreenCell(column, row);
}

void PutCell(int column, int row, uint8_t character, uint8_t attribute) {
  if (uint8_t* cell = CellAt(column, row)) {
    cell[0] = character;
    cell[1] = attribute;
  }
}

void PutRun(int column, int row, int count, uint8_t character, uint8_t attribute) {
  for (int i = 0; i < count; ++i) PutCell(column + i, row, character, attribute);
}

// A line of w cells: its two ends and middle between.
void PutLine(int x, int row, int w, uint8_t left, uint8_t middle, uint8_t right,
             uint8_t attribute) {
  PutCell(x, row, left, attribute);
  PutRun(x + 1, row, w - 2, middle, attribute);
  if (w > 1) PutCell(x + w - 1, row, right, attribute);
}

std::string CutTo80(const std::string& text) { return text.substr(0, 80); }

struct LineSet {
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
  uint8_t divider_left, divider_right;
};
constexpr LineSet kSingle{218, 191, 192, 217, 196, 179, 195, 180};
constexpr LineSet kDouble{201, 187, 200, 188, 205, 186, 199, 182};
// Dividers are single lines in both sets, so the double set's ends 199 and 182 join a double side
// to a single line.
constexpr uint8_t kDividerLine = 196;

}  // namespace

void SaveScreen() {
  if (held == kScreenStackDepth) return;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlockBytes]);
  if (!block) return;
  block[0] = CurrentAttribute;
  block[1] = static_cast<uint8_t>(CursorColumn());
  block[2] = static_cast<uint8_t>(CursorRow());
  std::memcpy(block.get() + 3, VideoBuffer(), kScreenBytes);
  stack[static_cast<size_t>(held++)] = std::move(block);
}

void RestoreScreen() {
  if (held == 0) return;
  // Moving the block out empties the slot, and the block is freed on return.
  std::unique_ptr<uint8_t[]> block = std::move(stack[static_cast<size_t>(--held)]);
  std::memcpy(VideoBuffer(), block.get() + 3, kScreenBytes);
  // The colour comes back with the picture, so MessageBox can change CurrentAttribute after its
  // save without putting it back itself.
  CurrentAttribute = block[0];
  MoveCursor(block[1], block[2]);
}

int SavedScreenCount() { return held; }

// Frees the blocks without touching the screen, so what is shown stays.
void ReleaseSavedScreens() {
  while (held > 0) stack[static_cast<size_t>(--held)].reset();
}

void WriteCells(int column, int row, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i)
    PutCell(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attribute);
}

void DrawBox(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t attribute, uint8_t band_attribute,
             uint8_t header_attribute, uint8_t footer_attribute, const std::string& title,
             const std::string& header, const std::string& footer, uint8_t options) {
  const LineSet& lines = (options & BoxDouble) ? kDouble : kSingle;
  const int left = x, top = y, width = w, height = h;
  const int right = left + width - 1, bottom = top + height - 1;

  // The blank body goes first, because everything after it is laid over it.
  for (int row = top; row <= bottom; ++row) PutRun(left, row, width, ' ', attribute);

  if (options & BoxFrame) {
    PutLine(left, top, width, lines.top_left, lines.horizontal, lines.top_right, attribute);
    for (int row = top + 1; row <= bottom - 1; ++row) {
      PutCell(left, row, lines.vertical, attribute);
      PutCell(right, row, lines.vertical, attribute);
    }
    if (height > 1)
      PutLine(left, bottom, width, lines.bottom_left, lines.horizontal, lines.bottom_right,
              attribute);
  }

  // The band replaces the frame's top edge, so it follows the frame and precedes the title written
  // on the same row.
  if (options & BoxBand) PutRun(left, top, width, ' ', band_attribute);

  if (options & BoxTitle) {
    const std::string text = CutTo80(title);
    // An odd spare width puts the extra column on the left.
    const int spare = width - static_cast<int>(text.size());
    // With width 30 and a title of 5 characters, spare is 25: 13 columns stay free on the left and
    // 12 on the right.
    WriteCells(left + (spare + 1) / 2, top, text, SwapNibbles(attribute));
  }

  // Header and footer each take a text row and a divider inside the box. In a box from row 1 to
  // row 10 they use rows 2, 3, 8 and 9, which leaves rows 4 to 7 for the content.
  if (options & BoxHeader) {
    PutLine(left, top + 2, width, lines.divider_left, kDividerLine, lines.divider_right,
            attribute);
    WriteCells(left + 1, top + 1, CutTo80(header), header_attribute);
  }

  if (options & BoxFooter) {
    PutLine(left, bottom - 2, width, lines.divider_left, kDividerLine, lines.divider_right,
            attribute);
    WriteCells(left + 1, bottom - 1, CutTo80(footer), footer_attribute);
  }

  if (options & BoxShadow) DrawShadow(left, top, width, height);

  // The bar stands in the box's right column, over the frame's side and the dividers' right ends,
  // so it is drawn after them.
  if (options & BoxScrollBar) {
    PutCell(right, top + 1, 30, SwapNibbles(attribute));
    PutCell(right, bottom - 1, 31, SwapNibbles(attribute));
    for (int row = top + 2; row <= bottom - 2; ++row) PutCell(right, row, 176, attribute);
  }
}

// The face takes CurrentAttribute, which the caller sets beforehand. With width 6, "OK" starts at
// 3 - 1 = 2 columns from the left, leaving two blanks on both sides. The half-block shadow needs
// one more column and one more row than the face.
void DrawButton(uint8_t x, uint8_t y, uint8_t w, uint8_t shadow_attribute,
                const std::string& text) {
  const int left = x, row = y, width = w;
  PutRun(left, row, width, ' ', CurrentAttribute);
  WriteCells(left + width / 2 - static_cast<int>(text.size()) / 2, row, text, CurrentAttribute);
  PutCell(left + width, row, 220, shadow_attribute);
  PutRun(left + 1, row + 1, width, 223, shadow_attribute);
}

void DrawShadow(int x, int y, int w, int h) {
  const int right = x + w - 1, bottom = y + h - 1;
  // Both loops reach the two corner cells under the right side; masking a cell twice gives the
  // same result as once.
  for (int column = x + 2; column <= right + 2; ++column) ShadowCell(column, bottom + 1);
  for (int row = y + 1; row <= bottom + 1; ++row) {
    ShadowCell(right + 1, row);
    ShadowCell(right + 2, row);
  }
}

void ShadowCell(int column, int row) {
  // Keeps the character and the low three colour bits, and drops background and brightness, so
  // covered text stays readable on black: 0x4E becomes 0x06.
  if (uint8_t* cell = CellAt(column, row)) cell[1] &= 0x07;
}

void ResetWindowsForTest() { ReleaseSavedScreens(); }
