#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <deque>
#include <functional>

// Runs the jobs of a list on worker threads and hands their results over in list order, keeping only
// a bounded number ready or in work ahead of the one asked for, so that memory stays flat however
// long the list is. A caller that knows what a job will hold can refuse to start it yet (admit): it
// is asked before each start, and must accept when nothing else is in work (alone), so that the list
// always moves.
template <typename Result>
class OrderedWork
{
public:
    using Job = std::function<Result(int index)>;
    using Admit = std::function<bool(int index, bool alone)>;

    OrderedWork(int count, Job job, int ahead, QThreadPool *pool = QThreadPool::globalInstance(),
                Admit admit = Admit())
        : m_count(count), m_job(std::move(job)), m_ahead(std::max(1, ahead)), m_pool(pool),
          m_admit(std::move(admit))
    {
        fill();
    }
    ~OrderedWork() { finish(); }
    OrderedWork(const OrderedWork &) = delete;
    OrderedWork &operator=(const OrderedWork &) = delete;

    // The next result in list order; call no more often than the list is long.
    Result next()
    {
        if (m_pending.empty())
            fill();
        QFuture<Result> front = m_pending.front();
        m_pending.pop_front();
        const Result result = front.result();
        fill();
        return result;
    }

    // Waits for the jobs in work; the rest of the list is not started.
    void finish()
    {
        m_next = m_count;
        for (QFuture<Result> &pending : m_pending)
            pending.waitForFinished();
        m_pending.clear();
    }

private:
    void fill()
    {
        while (m_next < m_count && int(m_pending.size()) < m_ahead) {
            if (m_admit && !m_admit(m_next, m_pending.empty()))
                break;
            const int index = m_next++;
            const Job &job = m_job;
            m_pending.push_back(QtConcurrent::run(m_pool, [&job, index] { return job(index); }));
        }
    }

    const int m_count;
    const Job m_job;
    const int m_ahead;
    QThreadPool *const m_pool;
    const Admit m_admit;
    int m_next = 0;
    std::deque<QFuture<Result>> m_pending;
};

// The admission of an OrderedWork by memory: a job is started only while the bytes the jobs in
// work and ready hold (cost of each, asked once) stay within the budget, or when nothing else is
// in work. Each result handed over gives its bytes back (release, in list order). Used from the
// thread that asks for the results.
class MemoryBudget
{
public:
    using Cost = std::function<qint64(int index)>;

    MemoryBudget(qint64 budget, Cost cost) : m_budget(budget), m_cost(std::move(cost)) {}

    bool admit(int index, bool alone)
    {
        const qint64 bytes = std::max<qint64>(0, m_cost(index));
        if (!alone && m_held + bytes > m_budget)
            return false;
        m_costs.push_back(bytes);
        m_held += bytes;
        return true;
    }
    // The result of the earliest job admitted has been handed over and let go of.
    void release()
    {
        if (m_costs.empty())
            return;
        m_held -= m_costs.front();
        m_costs.pop_front();
    }
    std::function<bool(int, bool)> admitter()
    {
        return [this](int index, bool alone) { return admit(index, alone); };
    }

private:
    const qint64 m_budget;
    const Cost m_cost;
    qint64 m_held = 0;
    std::deque<qint64> m_costs;
};
