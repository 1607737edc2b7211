#include "records/RecordStore.h"
#include "shell/MainWindow.h"
#include "statistics/ChartWindow.h"
