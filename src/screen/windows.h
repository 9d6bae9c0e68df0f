#pragma once
// The screen stack, boxes, buttons and shadows. Windows are drawn straight over the screen
// and taken away by restoring the whole screen saved before them.
#include <cstdint>
#include <string>

constexpr uint8_t BoxTitle = 0x01;
constexpr uint8_t BoxFrame = 0x02;
constexpr uint8_t BoxHeader = 0x04;
constexpr uint8_t BoxFooter = 0x08;
constexpr uint8_t BoxShadow = 0x10;
constexpr uint8_t BoxScrollBar = 0x20;
constexpr uint8_t BoxBand = 0x40;
constexpr uint8_t BoxDouble = 0x80;

constexpr int kScreenStackDepth = 31;

void SaveScreen();
void RestoreScreen();
// Saved screens held now.
int SavedScreenCount();
// Releases every saved screen (shutdown).
void ReleaseSavedScreens();

// Cells off the screen are left out. The cursor does not move.
void DrawBox(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint8_t attribute, uint8_t band_attribute,
             uint8_t header_attribute, uint8_t footer_attribute, const std::string& title,
             const std::string& header, const std::string& footer, uint8_t options);
void DrawButton(uint8_t x, uint8_t y, uint8_t w, uint8_t shadow_attribute, const std::string& text);
// The shadow of the rectangle of w columns and h rows at (x, y), as a box casts it: two
// columns down its right side from its second row and one row under it from its third column,
// both reaching one row and two columns past the rectangle.
void DrawShadow(int x, int y, int w, int h);
void ShadowCell(int column, int row);

// Puts text straight into the cells from (column, row) in attribute: no control character
// acts, the row's end cuts it, the cursor stays. Boxes and buttons are drawn with it, so a
// box can touch the last cell of the screen without scrolling it.
void WriteCells(int column, int row, const std::string& text, uint8_t attribute);

void ResetWindowsForTest();
