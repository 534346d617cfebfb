/*
 * Steps a record's running agent and its clock, and names a method's owner type in the
 * registration trace.
 */
#include "game/objects/StateMachine.h"

#include <cxxabi.h>

#include <cstdlib>

#include "base/text/DebugPrint.h"

namespace StateMachine {

void Step(RunRecord& record, const xgs::game::UpdateContext& context) {
    if (record.current) record.current->Run(1, const_cast<xgs::game::UpdateContext*>(&context), nullptr);
    // Added after the run, so a state entered during it ends this step with steps at 1.
    record.time += context.elapsed;
    ++record.steps;
}

}  // namespace StateMachine

namespace statemachine_detail {

void TraceRegistration(const std::type_info& owner) {
    int status = 0;
    char* readable = abi::__cxa_demangle(owner.name(), nullptr, nullptr, &status);
    tpk::DebugPrint("%sの未登録のメソッドを登録します\n", status == 0 && readable ? readable : owner.name());
    std::free(readable);
}

}  // namespace statemachine_detail
