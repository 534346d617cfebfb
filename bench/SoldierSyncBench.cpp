// The periodic sync records of one step of an online game: 8 players'
// soldiers and 40 AI soldiers write theirs (Serialize), their remote copies
// read them (Deserialize), against copying the same records' bytes, same
// run. The records of 120 steps (every mix of sections the counters give)
// are taken first; each timed round is one step of 48 records, the steps
// taken in turn. The soldiers stand on the soldier tests' floor with one
// rifle each. Report BM_SyncSerialize / BM_SyncCopyBytes and
// BM_SyncDeserialize / BM_SyncCopyBytes; pin the run and interleave:
//   taskset -c 4 bench_soldier_sync --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <cstring>
#include <vector>

#include "base/data/SerialStream.h"
#include "bench/SoldierGridScene.h"

namespace {

constexpr int kPlayers = 8;
constexpr int kAi = 40;
constexpr int kSenders = kPlayers + kAi;
constexpr int kSteps = 120;

class SyncScene : public soldierbench::SoldierGridScene {
public:
    // Places the soldiers online: the first 48 send, the next 48 are their
    // copies; false when the scene could not be made.
    bool Make() {
        std::vector<SoldierBase*> made;
        Place(1, [&](SoldierBase& soldier) {
            made.push_back(&soldier);
            return true;
        });
        m_data.online = true;
        if (made.size() < 2 * kSenders) return false;
        for (int i = 0; i < kSenders; ++i) {
            SoldierBase* sender = made[static_cast<size_t>(i)];
            SoldierBase* copy = made[static_cast<size_t>(kSenders + i)];
            copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
            if (i < kPlayers) {
                sender->SetOnlinePlayer(tpk::ut::MakeShared<OnlinePlayerRecord>());
                copy->SetOnlinePlayer(tpk::ut::MakeShared<OnlinePlayerRecord>());
            }
            senders.push_back(sender);
            copies.push_back(copy);
        }
        Steps(10);
        return true;
    }
    // One step's records of every sender, for kSteps steps.
    void Record() {
        records.assign(kSteps, {});
        for (auto& step : records)
            for (SoldierBase* sender : senders) {
                tpk::SerialStream stream;
                sender->Serialize(stream);
                step.emplace_back(stream.Data(), stream.Data() + stream.Size());
            }
    }
    void End() { TearDown(); }

    std::vector<SoldierBase*> senders, copies;
    std::vector<std::vector<std::vector<uint8_t>>> records;
};

void BM_SyncSerialize(benchmark::State& state) {
    SyncScene scene;
    if (!scene.Make()) state.SkipWithError("the soldiers could not be made");
    else
        for (auto _ : state)
            for (SoldierBase* sender : scene.senders) {
                tpk::SerialStream stream;
                sender->Serialize(stream);
                benchmark::DoNotOptimize(stream.Size());
            }
    scene.End();
}
BENCHMARK(BM_SyncSerialize)->Unit(benchmark::kMicrosecond);

void BM_SyncDeserialize(benchmark::State& state) {
    SyncScene scene;
    if (!scene.Make()) state.SkipWithError("the soldiers could not be made");
    else {
        scene.Record();
        size_t step = 0;
        for (auto _ : state) {
            const auto& records = scene.records[step];
            for (size_t i = 0; i < records.size(); ++i) {
                tpk::SerialStream stream(records[i].data(), records[i].size());
                benchmark::DoNotOptimize(scene.copies[i]->Deserialize(stream));
            }
            step = (step + 1) % scene.records.size();
        }
    }
    scene.End();
}
BENCHMARK(BM_SyncDeserialize)->Unit(benchmark::kMicrosecond);

// The baseline: each record's bytes copied into a read stream of their
// own, as the reader above takes them before reading.
void BM_SyncCopyBytes(benchmark::State& state) {
    SyncScene scene;
    if (!scene.Make()) state.SkipWithError("the soldiers could not be made");
    else {
        scene.Record();
        size_t step = 0;
        for (auto _ : state) {
            for (const auto& record : scene.records[step]) {
                tpk::SerialStream stream(record.data(), record.size());
                benchmark::DoNotOptimize(stream.Data());
            }
            step = (step + 1) % scene.records.size();
        }
    }
    scene.End();
}
BENCHMARK(BM_SyncCopyBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
