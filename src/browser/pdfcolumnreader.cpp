#include "browser/pdfcolumnreader.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace tamvero::browser {

PdfColumnReader::PdfColumnReader(filelists::PdfInfoReader reader, unsigned threads, QObject* parent)
    : QObject(parent), m_reader(std::move(reader))
{
    qRegisterMetaType<filelists::PdfInfoTexts>("tamvero::filelists::PdfInfoTexts");
    if (threads == 0)
        threads = std::clamp(static_cast<unsigned>(QThread::idealThreadCount()), 1u, 4u);
    m_pool.setMaxThreadCount(static_cast<int>(threads));
}

PdfColumnReader::~PdfColumnReader()
{
    cancel();
    m_pool.clear();
    m_pool.waitForDone();
}

quint64 PdfColumnReader::start(std::vector<Job> jobs)
{
    m_pool.clear();  // queued reads of the old generation never start
    const quint64 generation = m_generation.fetch_add(1) + 1;
    m_pending = 0;
    if (jobs.empty()) {
        QMetaObject::invokeMethod(
            this, [this, generation] {
                if (generation == m_generation.load() && m_pending == 0)
                    Q_EMIT finished(generation);
            },
            Qt::QueuedConnection);
        return generation;
    }
    add(std::move(jobs));
    return generation;
}

void PdfColumnReader::add(std::vector<Job> jobs)
{
    const quint64 generation = m_generation.load();
    m_pending += static_cast<int>(jobs.size());
    for (Job& job : jobs) {
        m_pool.start([this, generation, key = job.first, path = std::move(job.second)] {
            if (generation != m_generation.load())
                return;  // the listing has moved on
            filelists::PdfInfoTexts texts = m_reader(path);
            QMetaObject::invokeMethod(
                this, [this, generation, key, texts = std::move(texts)] { deliver(generation, key, texts); },
                Qt::QueuedConnection);
        });
    }
}

void PdfColumnReader::cancel()
{
    m_generation.fetch_add(1);
    m_pool.clear();
    m_pending = 0;
}

void PdfColumnReader::waitForReads() { m_pool.waitForDone(); }

void PdfColumnReader::deliver(quint64 generation, int key, const filelists::PdfInfoTexts& texts)
{
    if (generation != m_generation.load())
        return;
    --m_pending;
    Q_EMIT infoReady(generation, key, texts);
    if (m_pending == 0)
        Q_EMIT finished(generation);
}

}  // namespace tamvero::browser
