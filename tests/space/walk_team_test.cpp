#include "space/walk_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(WalkTeam, ThreadsForAWalk) {
    struct Row {
        int cpus;
        bool fromDisk;
        int threads;
    };
    const Row rows[] = {
        {0, false, 1},  {1, false, 1}, {2, false, 2},  {8, false, 8},   {64, false, 64},
        {0, true, 8},   {1, true, 8},  {2, true, 16},  {8, true, 64},   {16, true, 64},
        {100, true, 100},  // never fewer than the CPUs
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.cpus << " CPUs, from disk " << r.fromDisk);
        EXPECT_EQ(walkThreadsFor(r.cpus, r.fromDisk), r.threads);
    }
}

// A tree of tasks: each below `depth` queues `fanOut` more. Every one must run exactly once
// however many threads take part, whether tasks are shared at once or kept back, and when
// threads are added halfway.
struct Tree {
    static constexpr uint32_t fanOut = 4;
    static constexpr uint32_t depth = 6;  // 4^0 + ... + 4^6 = 5461 tasks
    std::unique_ptr<std::atomic<int>[]> runs;
    WalkTeam* team = nullptr;
    bool shared = true;
    int growTo = 0;
    std::atomic<int> maxWorker{0};

    static uint32_t count() {
        uint32_t n = 0, level = 1;
        for (uint32_t d = 0; d <= depth; ++d, level *= fanOut) n += level;
        return n;
    }
    Tree() : runs(new std::atomic<int>[count()]) {
        for (uint32_t i = 0; i < count(); ++i) runs[i] = 0;
    }
    static void run(void* context, int worker, const WalkTeam::Task& t) {
        auto& tree = *static_cast<Tree*>(context);
        tree.runs[t.index].fetch_add(1);
        int seen = tree.maxWorker.load();
        while (worker > seen && !tree.maxWorker.compare_exchange_weak(seen, worker)) {
        }
        if (t.index == 40 && tree.growTo) tree.team->grow(tree.growTo);
        if (t.kind == depth) return;
        for (uint32_t c = 1; c <= fanOut; ++c)
            tree.team->push(worker, {nullptr, t.index * fanOut + c, t.kind + 1}, tree.shared || t.kind < 2);
    }
};

TEST(WalkTeam, EveryTaskRunsOnce) {
    struct Case {
        int workers, growTo;
        bool shared;
    };
    for (const Case& c : {Case{1, 0, true}, Case{2, 0, true}, Case{8, 0, true}, Case{2, 0, false}, Case{8, 0, false},
                          Case{1, 6, false}, Case{2, 8, true}}) {
        SCOPED_TRACE(testing::Message() << c.workers << " threads, to " << c.growTo << ", shared " << c.shared);
        Tree tree;
        WalkTeam team(&Tree::run, &tree, std::max(c.workers, c.growTo));
        tree.team = &team;
        tree.shared = c.shared;
        tree.growTo = c.growTo;
        team.run({{nullptr, 0, 0}}, c.workers);
        for (uint32_t i = 0; i < Tree::count(); ++i) ASSERT_EQ(tree.runs[i].load(), 1) << "task " << i;
        EXPECT_LT(tree.maxWorker.load(), std::max(c.workers, c.growTo));
        EXPECT_EQ(team.workers(), 0) << "its threads have ended";
    }
}

// Tasks that wait for tasks they queued themselves (as a package's sizing does), on as many
// threads as there are such tasks or fewer, while idle threads take some of those away:
// every one ends, and every queued task runs once.
struct Waiters {
    static constexpr int groups = 8;
    static constexpr int leaves = 40;
    std::atomic<int> left[groups];
    std::atomic<int> leafRuns{0};
    WalkTeam* team = nullptr;

    static bool isLeaf(const WalkTeam::Task& t) { return t.kind == 1; }
    static void run(void* context, int worker, const WalkTeam::Task& t) {
        auto& w = *static_cast<Waiters*>(context);
        if (t.kind == 1) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            w.leafRuns.fetch_add(1);
            w.left[t.index].fetch_sub(1);
            return;
        }
        w.left[t.index] = leaves;
        for (int i = 0; i < leaves; ++i) w.team->push(worker, {nullptr, t.index, 1}, true);
        while (w.left[t.index].load() != 0) {
            if (!w.team->runAccepted(worker, &isLeaf)) std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
};

TEST(WalkTeam, TasksWaitingForTheirOwnTasksAllEnd) {
    for (int workers : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << workers << " threads");
        Waiters w;
        WalkTeam team(&Waiters::run, &w, workers);
        w.team = &team;
        std::vector<WalkTeam::Task> tasks;
        for (uint32_t g = 0; g < Waiters::groups; ++g) tasks.push_back({nullptr, g, 0});
        team.run(tasks, workers);
        EXPECT_EQ(w.leafRuns.load(), Waiters::groups * Waiters::leaves);
    }
}

}  // namespace
