#pragma once
// Expected screens written with the glyphs a user sees: "┌──┐" stands for the code page 437
// bytes 218 196 196 191. Only the line, arrow, shade and half-block glyphs are known; ASCII
// passes through.
#include <string>
#include <string_view>

std::string Cp437(std::string_view utf8);
