/*
 * Includes a dialog class and project headers, and defines one caption.
 */
#include <QDialog>

#include "reference/OptionLists.h"
#include "shell/MainWindow.h"

const char* caption = "更新 UPDATE";
