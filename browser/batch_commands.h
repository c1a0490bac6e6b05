// What the batch commands share with their dialogs.
#pragma once

#include <QString>

// A file of the suite's data ("Sample/Sample.webp"): the user's data folder
// when it holds it, else the one beside the program.
QString BatchDataFile(const char16_t* relative);
