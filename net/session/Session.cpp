/*
 * Runs a session's deferred message handlers: PostHandler queues a job, RunHandlers passes over
 * the queue with the session as context, and RunJob rewinds the payload before handing it to Run.
 */
#include "net/session/Session.h"

namespace net {

ISession::~ISession() { m_self.Reset(); }

ICommunicate::~ICommunicate() { m_handlers.Clear(); }

int32_t ICommunicate::SerialzieHandlerBase::RunJob(StepRecord& record, void* context) {
    // A stream in read mode starts again at its first byte; one still in
    // write mode is emptied.
    if (m_payload) m_payload->Seek(0);
    // The cast relies on RunHandlers passing an ICommunicate pointer as the context; a pointer of
    // another type would break it.
    RunArgs args{&record, static_cast<ICommunicate*>(context)};
    return Run(args);
}

bool ICommunicate::PostHandler(const tpk::ut::SmartPtr<SerialzieHandlerBase>& handler, std::u16string_view name) {
    return m_handlers.Post(tpk::ut::SmartPtr<QueueJob>(handler), name);
}

void ICommunicate::RunHandlers() {
    m_handlers.Maintain();
    m_handlers.RunPass(2, this);
}

void ICommunicate::ClearHandlers() { m_handlers.Clear(); }

void ICommunicate::UnregisterReceiver(const tpk::ut::SmartPtr<SessionController>& controller,
                                      tpk::ut::SmartPtr<SessionController::EventBase>& registration) {
    if (controller && registration) controller->RemoveReceiver(registration);
    registration.Reset();
}

}  // namespace net
