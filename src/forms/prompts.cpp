/*
 * Draws small modal windows over the saved screen, waits for an answer and puts the screen back.
 * The yes/no question loops on raw key codes until one of them counts as an answer. Both input
 * boxes share one routine, which draws the frame and leaves the typing to EditField. Positions are
 * worked out from the caller's top left corner, and nothing here clips, so the caller must choose
 * a place and a text that fit.
 */
#include "forms/prompts.h"

#include "forms/field_editor.h"
#include "screen/bars.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "text/text_helpers.h"

namespace {

// Text attributes, with the background in the high nibble and the foreground in the low one.
constexpr uint8_t kBody = 0x27;
constexpr uint8_t kBand = 0x40;
constexpr uint8_t kWideBand = 0x30;
constexpr uint8_t kButtonFace = 0x6F;
constexpr uint8_t kButtonShadow = 0x20;
constexpr uint8_t kInputField = 0x70;

// Subtracted from a centre column to get a text's start. Five characters run from centre - 2 to
// centre + 2; four run from centre - 2 to centre + 1, one cell left of true centre.
int Half(const std::string& text) { return static_cast<int>(text.size()) / 2; }

void Blanks(int column, int row, int count, uint8_t attribute) {
  WriteCells(column, row, RepeatChar(' ', count), attribute);
}

// A Yes or No button as wide as its face.
void Button(int x, int y, const std::string& face) {
  // DrawButton is passed only the shadow's colour; the face colour goes through the global
  // CurrentAttribute, which is therefore put back afterwards.
  const uint8_t saved = CurrentAttribute;
  CurrentAttribute = kButtonFace;
  DrawButton(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(face.size()),
             kButtonShadow, face);
  CurrentAttribute = saved;
}

// The two input boxes differ only in width, band colour and where the text starts.
std::string RunInputBox(uint8_t x, uint8_t y, int field_width, uint8_t band,
                        const std::string& initial, const std::string& prompt) {
  // A blank and a frame character on each side of the field: 41 gives a box 45 wide, 51 gives 55.
  const int w = field_width + 4;
  const std::string line(static_cast<size_t>(field_width), static_cast<char>(196));
  const std::string gap(static_cast<size_t>(field_width), ' ');
  const auto framed = [](char left, const std::string& middle, char right) {
    // Built by appending: GCC 12 takes "literal" + temporary for an overlapping copy (-Wrestrict).
    std::string row = " ";
    row += left;
    row += middle;
    row += right;
    row += ' ';
    return row;
  };

  SaveScreen();
  Blanks(x, y, w, band);
  Blanks(x, y + 1, w, kBody);
  Blanks(x, y + 2, w, kBody);
  WriteCells(x + w / 2 - Half(prompt), y + 2, prompt, kBody);
  WriteCells(x, y + 3, framed(static_cast<char>(218), line, static_cast<char>(191)), kBody);
  WriteCells(x, y + 4, framed(static_cast<char>(179), gap, static_cast<char>(179)), kBody);
  WriteCells(x, y + 5, framed(static_cast<char>(192), line, static_cast<char>(217)), kBody);
  Blanks(x, y + 6, w, kBody);
  DrawShadow(x, y, w, 7);

  CurrentAttribute = kInputField;
  std::string text;
  // The field starts inside the frame, past one blank and one frame column, on the row drawn with
  // the gap.
  const int8_t exit_code = EditField(static_cast<uint8_t>(x + 2), static_cast<uint8_t>(y + 4),
                                     static_cast<uint8_t>(field_width), initial, text);
  // Esc drops whatever was typed, so the caller cannot tell it from an empty entry.
  if (exit_code == ExitEscape) text.clear();
  RestoreScreen();
  return text;
}

bool IsAnswer(uint16_t key) {
  // Only typed characters answer: an extended key whose scan code happens to be the code of
  // a letter (Shift+F6, Alt+2, Alt+F7) is a different key.
  switch (key) {
    case KeyEnter:
    // A typed character has 0xFF in its high byte, so Y arrives as 0xFF59.
    case 0xFF00 | 'Y':
    case 0xFF00 | 'y':
    case 0xFF00 | 'N':
    case 0xFF00 | 'n':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool AskYesNo(uint8_t x, uint8_t y, const std::string& question) {
  constexpr int w = 39;
  CursorOff();
  // Saved before the help bar and the box are drawn, so that RestoreScreen takes both away.
  SaveScreen();
  ShowHelpBar("Hit \"Y\" or [Enter] for Yes, or \"N\" for No");

  Blanks(x, y, w, kBand);
  for (int row = y + 1; row <= y + 6; ++row) Blanks(x, row, w, kBody);
  // Column 19 is the middle of the 39: a question of 20 characters starts at x + 9.
  WriteCells(x + 19 - Half(question), y + 2, question, kBody);
  DrawShadow(x, y, w, 7);
  Button(x + 7, y + 4, " Yes ");
  Button(x + 26, y + 4, " No ");

  uint16_t key;
  do {
    key = ReadKeyCode();
  } while (!IsAnswer(key));

  RestoreScreen();
  CursorOn();
  // The loop lets only answers through, so ruling out N and n leaves Y, y and Enter.
  return key != (0xFF00 | 'N') && key != (0xFF00 | 'n');
}

std::string InputBox(uint8_t x, uint8_t y, const std::string& prompt) {
  return RunInputBox(x, y, 41, kBand, "", prompt);
}

std::string InputBoxWide(uint8_t x, uint8_t y, const std::string& initial,
                         const std::string& prompt) {
  return RunInputBox(x, y, 51, kWideBand, initial, prompt);
}
