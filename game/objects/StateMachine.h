#pragma once
// The state machines every behaviour of the game is written in. A state (or
// an action) is a member function of its owner taking a phase and two
// arguments: phase 0 enters it, 1 steps it, 2 leaves it. A run record,
// embedded in the owner and shared by the agents that take turns on it,
// holds the running agent and the state clock (seconds and steps since the
// state was entered); the owner steps the running agent with Step and
// switches from inside its states. A switch always leaves the old state
// before it enters the new one.
//
// StateMachine::Agent<T> holds one member function. StateMachineTable::Agent<T>
// takes its actions from the record's action table, so that an action can
// also be named by its index (255: none), counted when entered again in a
// row, and registered on first use.
//
// Main thread only; nothing here is locked. The owner owns its records and
// agents; table entries are shared handles kept by the table. Seconds.
#include <cstdint>
#include <initializer_list>
#include <typeinfo>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "framework/scene/SceneObject.h"

namespace StateMachine {

class AgentBase;

struct RunRecord {
    float time = 0.0f;   // seconds since the current state was entered
    int32_t steps = 0;   // steps since the current state was entered
    AgentBase* current = nullptr;
};

class AgentBase {
public:
    virtual ~AgentBase() = default;
    virtual void Run(int32_t phase, void* a, void* b) = 0;
};

// Steps the record's running agent (phase 1 with the context), then
// advances its clock by one step.
void Step(RunRecord& record, const xgs::game::UpdateContext& context);

template <typename T>
class Agent : public AgentBase {
public:
    using State = void (T::*)(int32_t phase, void* a, void* b);

    Agent() = default;
    Agent(T* owner, RunRecord* record) : m_owner(owner), m_record(record) {}
    void Bind(T* owner, RunRecord* record) {
        m_owner = owner;
        m_record = record;
    }

    void Run(int32_t phase, void* a, void* b) override {
        if (m_state && m_owner) (m_owner->*m_state)(phase, a, b);
    }

    // Leaves the running state of the record, restarts its clock and enters
    // `state` (its enter phase gets `argument`).
    void ChangeState(State state, void* argument = nullptr) {
        if (!m_record) return;
        if (m_record->current) m_record->current->Run(2, nullptr, nullptr);
        m_record->current = nullptr;
        m_record->time = 0.0f;
        m_record->steps = 0;
        m_state = state;
        m_record->current = this;
        Run(0, argument, nullptr);
    }

    State GetState() const { return m_state; }
    bool IsRunning(State state) const { return m_record && m_record->current == this && m_state == state; }
    RunRecord* GetRecord() const { return m_record; }

private:
    T* m_owner = nullptr;
    RunRecord* m_record = nullptr;
    State m_state = nullptr;
};

}  // namespace StateMachine

class StateMachineTable;

namespace statemachine_detail {
// "<type>の未登録のメソッドを登録します" with the owner's readable type name.
void TraceRegistration(const std::type_info& owner);
}  // namespace statemachine_detail

// The table form's run record: the clock, the running agent and the action
// table shared by every agent bound to it.
class StateMachineTable : public StateMachine::RunRecord {
public:
    static constexpr uint8_t kNoAction = 255;

    class ActionTable {
    public:
        class FunctionBase {
        public:
            virtual ~FunctionBase() = default;
            virtual void Call(int32_t phase, void* a, void* b) = 0;
            virtual uint32_t Size() const = 0;
            virtual bool Equals(const FunctionBase& other) const = 0;
        };
        using Handle = tpk::ut::SmartPtr<FunctionBase>;

        template <typename T>
        class Function : public FunctionBase {
        public:
            using Method = void (T::*)(int32_t phase, void* a, void* b);
            Function(Method method, T* owner) : m_method(method), m_owner(owner) {}
            void Call(int32_t phase, void* a, void* b) override {
                if (m_method && m_owner) (m_owner->*m_method)(phase, a, b);
            }
            // A code pointer and its this-adjustment.
            uint32_t Size() const override { return 16; }
            bool Equals(const FunctionBase& other) const override {
                const auto* same = dynamic_cast<const Function*>(&other);
                return same && same->m_method == m_method;
            }
            Method GetMethod() const { return m_method; }

        private:
            Method m_method;
            T* m_owner;
        };

        ActionTable() = default;
        ActionTable(const ActionTable&) = delete;
        ActionTable& operator=(const ActionTable&) = delete;
        ~ActionTable() { m_functions.Free(); }

        void AddFunction(const Handle& function) { m_functions.Append(function); }
        // Registers each method of `owner` in order (their indices follow).
        template <typename T>
        void AddMethods(T* owner, std::initializer_list<typename Function<T>::Method> methods) {
            for (auto method : methods) AddFunction(Handle(new Function<T>(method, owner)));
        }
        // The first entry of the same size that equals `function`; empty when none.
        Handle FindFunction(const FunctionBase& function) const {
            const int32_t index = IndexOf(function);
            return index >= 0 ? m_functions[static_cast<size_t>(index)] : Handle();
        }
        // The entry's index, -1 when it is not in the table.
        int32_t IndexOf(const FunctionBase& function) const {
            for (uint64_t i = 0; i < m_functions.Count(); ++i) {
                const Handle& entry = m_functions[i];
                if (entry && entry->Size() == function.Size() && entry->Equals(function)) return static_cast<int32_t>(i);
            }
            return -1;
        }
        // A copy of the handle at index; empty when out of range.
        Handle Entry(uint64_t index) const { return index < m_functions.Count() ? m_functions[index] : Handle(); }
        uint64_t Count() const { return m_functions.Count(); }

    private:
        tpk::ut::Buffer<Handle> m_functions;
    };

    class AgentBase : public StateMachine::AgentBase {
    public:
        ~AgentBase() override { m_action.Reset(); }
        const ActionTable::Handle& CurrentAction() const { return m_action; }
        int32_t RepeatCount() const { return m_repeat; }

    protected:
        ActionTable::Handle m_action;
        int32_t m_repeat = 0;
    };

    template <typename T>
    class Agent : public AgentBase {
    public:
        using Method = typename ActionTable::Function<T>::Method;

        void Bind(StateMachineTable* record, T* owner) {
            m_owner = owner;
            m_record = record;
            m_action = ActionTable::Handle();
            m_repeat = 0;
        }

        void Run(int32_t phase, void* a, void* b) override {
            if (m_action) m_action->Call(phase, a, b);
        }

        // Switches to the action wrapping `method`, registering it (with a
        // trace line) when the table does not hold it yet.
        void ChangeAction(Method method, void* argument = nullptr) {
            if (!m_record) return;
            const ActionTable::Function<T> probe(method, m_owner);
            ActionTable::Handle found = m_record->table.FindFunction(probe);
            LeaveRunning();
            if (found) {
                TakeAction(found);
            } else {
                statemachine_detail::TraceRegistration(typeid(T));
                ActionTable::Handle added(new ActionTable::Function<T>(method, m_owner));
                m_record->table.AddFunction(added);
                m_action = added;
                m_repeat = 0;
            }
            Enter(argument);
        }

        // Switches to the table's action at index. 255, an index outside the
        // table (indices also come from peers) and an empty entry change nothing.
        void ChangeAction(uint32_t index, void* argument = nullptr) {
            if (!m_record || index == kNoAction) return;
            ActionTable::Handle entry = m_record->table.Entry(index);
            if (!entry) return;
            LeaveRunning();
            TakeAction(entry);
            Enter(argument);
        }

        // The index of the record's running action in the table; 255 when
        // nothing runs or it is not in the table.
        uint8_t GetCurrentActionIndex() const {
            if (!m_record || !m_record->current) return kNoAction;
            const auto* running = dynamic_cast<const AgentBase*>(m_record->current);
            if (!running || !running->CurrentAction()) return kNoAction;
            const int32_t index = m_record->table.IndexOf(*running->CurrentAction());
            return index >= 0 && index < kNoAction ? static_cast<uint8_t>(index) : kNoAction;
        }
        // The table index of a method; 255 when it is not registered.
        uint8_t IndexOfFunction(Method method) const {
            if (!m_record) return kNoAction;
            const int32_t index = m_record->table.IndexOf(ActionTable::Function<T>(method, m_owner));
            return index >= 0 && index < kNoAction ? static_cast<uint8_t>(index) : kNoAction;
        }
        // Whether this agent's action wraps the method.
        bool IsCurrentAction(Method method) const {
            return m_action && m_action->Equals(ActionTable::Function<T>(method, m_owner));
        }
        // Whether this agent runs the record and its action wraps the method.
        bool IsRunning(Method method) const { return m_record && m_record->current == this && IsCurrentAction(method); }
        StateMachineTable* GetRecord() const { return m_record; }

    private:
        void LeaveRunning() {
            if (m_record->current) m_record->current->Run(2, nullptr, nullptr);
            m_record->current = nullptr;
            m_record->time = 0.0f;
            m_record->steps = 0;
        }
        void TakeAction(const ActionTable::Handle& entry) {
            if (m_action && m_action.Block() == entry.Block()) {
                ++m_repeat;
            } else {
                m_action = entry;
                m_repeat = 0;
            }
        }
        void Enter(void* argument) {
            m_record->current = this;
            m_record->time = 0.0f;
            m_record->steps = 0;
            Run(0, argument, nullptr);
        }

        T* m_owner = nullptr;
        StateMachineTable* m_record = nullptr;
    };

    ActionTable table;
};
