#pragma once

#include "platform/Connection.h"
#include "platform/ui/Prompter.h"
