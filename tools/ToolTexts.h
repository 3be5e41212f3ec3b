// The kiv tool's own language: the run's messages (the string table's texts, which are the
// installer's Chinese) in English for a user whose locale is not Chinese.
#pragma once
#include "ui/TextIds.h"

// The English text of a string-table id, or null for an id without one.
const char* EnglishText(TextId id);

// Makes LoadText answer in English unless the user's locale is Chinese (Terminal.h).
void ChooseToolLanguage();
