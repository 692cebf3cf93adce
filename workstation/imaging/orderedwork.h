#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Runs the jobs of a list on worker threads and hands their results over in list order, keeping only
// a bounded number ready or in work ahead of the one asked for, so that memory stays flat however
// long the list is. A caller that knows what a job will hold can refuse to start it yet (admit): it
// is asked before each start, and must accept when nothing else is in work (alone), so that the list
// always moves.
//
// Asked for a result whose job is still queued, a Qt future runs that job on the asking thread: the
// asker then makes a whole result while those made meanwhile wait and no job is begun. That keeps a
// list moving where the asker is itself one of the pool's threads. With a pool whose threads never
// wait for one another (pageWorkers), Waiting::ForWorkers has the asker wait for the workers
// instead; asked from a job of that same pool (a list inside a job of the list's own pool), it
// still runs a queued job itself, so that no thread of the pool ever waits for one that needs a
// thread of the pool.
enum class Waiting { MayRunJobs, ForWorkers };

// The threads that make the pictures of documents, one page or file a job: as many as the
// workstation's pool has when asked for. Their jobs never wait for other jobs, and the writers that
// wait for them run on threads of their own or of the workstation's pool (a merge started from the
// window, a folder merged by the batch), never on these: so every job queued here is begun, however
// few threads either pool has.
inline QThreadPool &pageWorkers()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
    return pool;
}

namespace OrderedWorkDetail {
// The pool whose job this thread is running for an OrderedWork, if any.
inline thread_local const QThreadPool *runningFor = nullptr;
} // namespace OrderedWorkDetail

template <typename Result>
class OrderedWork
{
public:
    using Job = std::function<Result(int index)>;
    using Admit = std::function<bool(int index, bool alone)>;

    OrderedWork(int count, Job job, int ahead, QThreadPool *pool = QThreadPool::globalInstance(),
                Admit admit = Admit(), Waiting waiting = Waiting::MayRunJobs)
        : m_count(count), m_job(std::move(job)), m_ahead(std::max(1, ahead)), m_pool(pool),
          m_admit(std::move(admit)), m_mayRunJobs(waiting == Waiting::MayRunJobs)
    {
        if (waiting == Waiting::ForWorkers || m_admit)
            m_made = std::make_shared<Made>(count);
        fill();
    }
    ~OrderedWork() { finish(); }
    OrderedWork(const OrderedWork &) = delete;
    OrderedWork &operator=(const OrderedWork &) = delete;

    // The next result in list order; call no more often than the list is long. While the job asked
    // for is at work, each job that ends meanwhile lets more begin where the admission now takes
    // them (a result made holds less than making it did): a job that ends before the one asked for
    // would otherwise leave its thread idle until the asker moves on. An asker that may run jobs
    // runs the one asked for itself when it is still queued.
    Result next()
    {
        if (m_pending.empty())
            fill();
        if (m_made) {
            const bool mayRun = m_mayRunJobs || OrderedWorkDetail::runningFor == m_pool;
            std::unique_lock<std::mutex> lock(m_made->mutex);
            while (!m_made->made[size_t(m_asked)]) {
                if (m_made->ended != m_endedSeen && m_admit) {
                    m_endedSeen = m_made->ended;
                    lock.unlock();
                    fill();
                    lock.lock();
                    continue;
                }
                if (mayRun && !m_made->begun[size_t(m_asked)])
                    break;
                m_made->done.wait(lock);
            }
        }
        QFuture<Result> front = m_pending.front();
        m_pending.pop_front();
        ++m_asked;
        const Result result = front.result();
        fill();
        return result;
    }

    // Waits for the jobs in work; the rest of the list is not started, nor are the jobs still
    // queued: a list given up (a page that cannot be read) would otherwise have its asker make
    // each of them itself while the workers make the others, only for their results to be dropped.
    void finish()
    {
        m_next = m_count;
        for (QFuture<Result> &pending : m_pending)
            pending.cancel();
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
            std::shared_ptr<Made> made = m_made;
            QThreadPool *const pool = m_pool;
            m_pending.push_back(QtConcurrent::run(m_pool, [&job, index, made, pool] {
                // Also where the job is run by an asker, in place of a worker: the asker's own mark
                // is back once it is done.
                struct Running
                {
                    const QThreadPool *before;
                    explicit Running(const QThreadPool *pool) : before(OrderedWorkDetail::runningFor)
                    {
                        OrderedWorkDetail::runningFor = pool;
                    }
                    ~Running() { OrderedWorkDetail::runningFor = before; }
                } running(pool);
                if (!made)
                    return job(index);
                {
                    std::lock_guard<std::mutex> lock(made->mutex);
                    made->begun[size_t(index)] = true;
                }
                // Marked made however the job ends, so that the asker never waits for a job gone.
                struct Mark
                {
                    Made *made;
                    int index;
                    ~Mark()
                    {
                        {
                            std::lock_guard<std::mutex> lock(made->mutex);
                            made->made[size_t(index)] = true;
                            ++made->ended;
                        }
                        made->done.notify_all();
                    }
                } mark{made.get(), index};
                return job(index);
            }));
        }
    }

    const int m_count;
    const Job m_job;
    const int m_ahead;
    QThreadPool *const m_pool;
    const Admit m_admit;
    const bool m_mayRunJobs;
    int m_next = 0;
    std::deque<QFuture<Result>> m_pending;
    // Which jobs have begun and ended, where the asker waits for the workers or admits the jobs.
    struct Made
    {
        explicit Made(int count) : begun(size_t(count), false), made(size_t(count), false) {}
        std::mutex mutex;
        std::condition_variable done;
        std::vector<bool> begun;
        std::vector<bool> made;
        int ended = 0;
    };
    std::shared_ptr<Made> m_made;
    int m_asked = 0;
    int m_endedSeen = 0; // of the jobs ended, those the asker has let more begin after
};

// The admission by memory, the one rule of every writer that works on pages side by side: a job is
// started only while the bytes the jobs in work and ready hold stay within the budget, or when
// nothing else is in work (alone), so that the work always moves. A job in work holds its cost;
// once its result is made (made, from the job's own thread), what the result keeps instead, until
// it is handed over and let go of (release). A made page is far smaller than the pixels it was made
// from: counted at its cost until the asker took it, it kept the next pages from beginning.
// An OrderedWork admits its jobs through admitter() in list order (their cost asked once, on the
// asking thread) and releases them in that order; work that picks its jobs out of order admits
// each at a cost it knows (admit with bytes, asking fits first to choose among them) and releases
// it by its index. Work whose jobs learn their cost only once begun takes and gives back bytes
// (take waits until they fit).
class MemoryBudget
{
public:
    using Cost = std::function<qint64(int index)>;

    explicit MemoryBudget(qint64 budget, Cost cost = Cost()) : m_budget(budget), m_cost(std::move(cost)) {}

    // Whether a job that holds bytes may begin now.
    bool fits(qint64 bytes, bool alone) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return fitsLocked(std::max<qint64>(0, bytes), alone);
    }
    // Admits job index at its cost, if it fits.
    bool admit(int index, bool alone) { return admit(index, m_cost ? m_cost(index) : 0, alone); }
    bool admit(int index, qint64 bytes, bool alone)
    {
        bytes = std::max<qint64>(0, bytes);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!fitsLocked(bytes, alone))
            return false;
        m_jobs.push_back(Job{index, bytes, false});
        m_held += bytes;
        return true;
    }
    // The job of index has made its result, which keeps bytes from now on. Any thread.
    void made(int index, qint64 bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Job &job : m_jobs) {
            if (job.index == index && !job.made) {
                const qint64 kept = std::max<qint64>(0, bytes);
                m_held += kept - job.holds;
                job.holds = kept;
                job.made = true;
                break;
            }
        }
        m_changed.notify_all();
    }
    // The result of the earliest job admitted has been handed over and let go of.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_jobs.empty())
            releaseLocked(m_jobs.begin());
    }
    // The result of job index has been handed over and let go of.
    void release(int index)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto job = std::find_if(m_jobs.begin(), m_jobs.end(), [index](const Job &j) { return j.index == index; });
        if (job != m_jobs.end())
            releaseLocked(job);
    }
    // Holds bytes once they fit beside what is held (at once when nothing is), waiting until then;
    // give them back with give.
    void take(qint64 bytes)
    {
        bytes = std::max<qint64>(0, bytes);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return fitsLocked(bytes, m_held == 0); });
        m_held += bytes;
    }
    void give(qint64 bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held -= std::max<qint64>(0, bytes);
        m_changed.notify_all();
    }
    // What the jobs admitted and not released hold now, with the bytes taken.
    qint64 held() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }
    std::function<bool(int, bool)> admitter()
    {
        return [this](int index, bool alone) { return admit(index, alone); };
    }

private:
    struct Job
    {
        int index;
        qint64 holds;
        bool made;
    };
    bool fitsLocked(qint64 bytes, bool alone) const { return alone || m_held + bytes <= m_budget; }
    void releaseLocked(std::deque<Job>::iterator job)
    {
        m_held -= job->holds;
        m_jobs.erase(job);
        m_changed.notify_all();
    }

    const qint64 m_budget;
    const Cost m_cost;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_held = 0;
    std::deque<Job> m_jobs;
};
