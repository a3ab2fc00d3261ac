#include "server/web/hashpool.h"

#include <QThread>
#include <algorithm>

namespace velmora::server {
namespace {

int workerCount(int asked) {
    return asked > 0 ? asked : std::max(2, QThread::idealThreadCount());
}

}  // namespace

HashPool::HashPool(HashPoolConfig config)
    : m_accountWorkers(std::clamp(
          config.accountWorkers > 0 ? config.accountWorkers : workerCount(config.workers) - 1, 1,
          workerCount(config.workers))),
      m_maxWaitingLogins(std::max(0, config.maxWaitingLogins)),
      m_maxWaitingAccount(std::max(0, config.maxWaitingAccount)) {
    const int count = workerCount(config.workers);
    m_threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i) m_threads.emplace_back([this] { run(); });
}

HashPool::~HashPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_logins.clear();
        m_account.clear();
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

bool HashPool::submit(Lane lane, std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return false;
        auto& queue = lane == Lane::Login ? m_logins : m_account;
        const int limit = lane == Lane::Login ? m_maxWaitingLogins : m_maxWaitingAccount;
        if (int(queue.size()) >= limit) return false;
        queue.push_back(std::move(job));
    }
    // Every worker may be the one allowed to take it (an account job may not go to a worker
    // when the account lane's share is in use, but a login may).
    m_wake.notify_all();
    return true;
}

int HashPool::waiting(Lane lane) const {
    std::lock_guard lock(m_mutex);
    return int(lane == Lane::Login ? m_logins.size() : m_account.size());
}

void HashPool::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] {
            return m_stopping || !m_logins.empty() ||
                   (!m_account.empty() && m_accountRunning < m_accountWorkers);
        });
        if (m_stopping) return;
        std::function<void()> job;
        const bool account = m_logins.empty();
        if (account) {
            job = std::move(m_account.front());
            m_account.pop_front();
            ++m_accountRunning;
        } else {
            job = std::move(m_logins.front());
            m_logins.pop_front();
        }
        lock.unlock();
        job();
        job = nullptr;  // what the job holds is released off the lock
        lock.lock();
        if (account) {
            --m_accountRunning;
            m_wake.notify_all();  // an account job may have been waiting for this share
        }
    }
}

}  // namespace velmora::server
