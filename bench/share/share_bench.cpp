// The plug-in share's inbound path: table frames dispatched per second by one share, and the
// in-memory table (three players and an onlooker) relaying game frames to every member.

#include <benchmark/benchmark.h>

#include "contract/PluginFrames.h"
#include "plugin/framework/RecordingPluginClient.h"
#include "plugin/framework/tablesim.h"

namespace {

using namespace velmora;

// A view that counts and keeps nothing, so that the figures are the share's.
class CountingView : public plugin::TCustomPluginClient {
public:
    long requests = 0;
    void OnHostRequest(const QByteArray&, std::int64_t) override { ++requests; }
};

void BM_ShareDispatchHostRequest(benchmark::State& state) {
    plugin::TPluginShare50 share{plugin::ShareIdentity{}};
    CountingView view;
    share.setPluginClient(&view);
    const QByteArray frame = *contract::buildTableFrame(
        7, contract::SubCode::kHostRequest, QByteArray(int(state.range(0)), 'x'), false);
    for (auto _ : state) share.PrepCommand(frame);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * frame.size());
    share.setPluginClient(nullptr);
}
BENCHMARK(BM_ShareDispatchHostRequest)->Arg(16)->Arg(503);

void BM_ShareUserList(benchmark::State& state) {
    plugin::TPluginShare50 share{plugin::ShareIdentity{}};
    std::vector<contract::STRU_PLUGIN_USERINFO> members;
    for (int i = 0; i < 20; ++i) {
        contract::STRU_PLUGIN_USERINFO m{};
        m.UserId = 100 + i;
        m.SeatIndex = std::uint8_t(i % 10);
        m.IsPlayer = i < 3 ? 1 : 0;
        members.push_back(m);
    }
    const QByteArray full = contract::buildUserList(members);
    members.pop_back();
    const QByteArray less = contract::buildUserList(members);
    bool flip = false;
    for (auto _ : state) {
        share.PrepCommand(flip ? full : less);  // one member leaves or enters each time
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShareUserList);

void BM_TableRelay(benchmark::State& state) {
    plugin::sim::TableSimulator table(
        [](int, std::int64_t) { return std::make_unique<CountingView>(); }, {});
    table.join({1, "a", 0, true});
    table.join({2, "b", 1, true});
    table.join({3, "c", 2, true});
    table.join({4, "d", 0, false});
    table.deliverAll();
    const QByteArray payload(64, 'p');
    for (auto _ : state) {
        table.view(int(state.iterations() % 3))->SendToHost(payload);
        table.deliverAll();
        table.clearRecords();
    }
    // Each frame sent is delivered to the four members.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_TableRelay);

}  // namespace

BENCHMARK_MAIN();
