#pragma once

#include <memory>

#include "platform/ui/Prompter.h"
#include "support/TestSupport.h"

namespace lumetra::test {

// A program started anew for each test function: a fresh application context and program folder
// (no database yet) and the scripted prompter installed. start() in init(), stop() in cleanup().
struct FreshStart {
    std::unique_ptr<TestProgramFolder> folder;
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;
    void start();
    void stop();
};

}  // namespace lumetra::test
