/*
 * The two calls work as a pair: start keeps the prompter it replaces, and stop puts that one back.
 */
#include "support/FreshStart.h"

#include "core/ApplicationContext.h"

namespace lumetra::test {

void FreshStart::start() {
    resetApplicationContext();
    folder = std::make_unique<TestProgramFolder>();
    prompts = ScriptedPrompter();
    previous = setPrompter(&prompts);
}

void FreshStart::stop() {
    setPrompter(previous);
    folder.reset();
}

}  // namespace lumetra::test
