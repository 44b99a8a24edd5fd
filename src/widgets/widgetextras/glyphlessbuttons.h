#pragma once
#include <QAction>
#include <map>
#include <memory>

// Tool buttons among `gadgets` whose picture is missing show the text given
// for their command.
void NameGlyphlessButtons(std::map<int, std::unique_ptr<QAction>> const& gadgets,
                          std::map<int, char const*> const& texts);
