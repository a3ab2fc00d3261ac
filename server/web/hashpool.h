#pragma once
// The worker threads that compute password hashes (PBKDF2) for the web service, so that its
// thread goes on answering while a hash is computed. A job is plain computation: it touches
// no database and no member of the service (the service reads what a hash needs before and
// writes what it found after, on its own thread).
//
// Two lanes, each with a bounded number of waiting jobs (submit() refuses beyond it):
//   - Login: a player waiting at the login dialog. Taken first by any free worker.
//   - Account: registrations and recoveries (two hashes each, asked for by clients without an
//     account). At most `accountWorkers` run at once, so with two or more workers one is always
//     free for a login: a burst of registrations never makes a login wait for more than the
//     logins ahead of it.
// The workers run at the process's own priority: at nice 10 they lost the cores to every other
// program of a busy machine and logins took seconds (docs/server-threads.md); the room servers'
// relays did not need it (they wait on sockets, and the scheduler favours threads that sleep).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::server {

struct HashPoolConfig {
    int workers = 0;         // 0: from the core count (at least 2)
    int accountWorkers = 0;  // 0: workers - 1 (at least 1)
    int maxWaitingLogins = 64;
    int maxWaitingAccount = 16;
};

class HashPool {
public:
    enum class Lane { Login, Account };

    explicit HashPool(HashPoolConfig config = {});
    // Jobs still waiting are dropped (never run); running ones are waited for.
    ~HashPool();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // False when the lane already holds its maximum of waiting jobs: the job is not taken.
    // Thread-safe.
    bool submit(Lane lane, std::function<void()> job);

    int workers() const { return int(m_threads.size()); }
    int accountWorkers() const { return m_accountWorkers; }
    int waiting(Lane lane) const;

private:
    void run();

    const int m_accountWorkers;
    const int m_maxWaitingLogins;
    const int m_maxWaitingAccount;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_logins;
    std::deque<std::function<void()>> m_account;
    int m_accountRunning = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace velmora::server
