#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace tellwave {

class StudioStorageClient;

/// One picture of a stored recording at a time into it, for a still stage: the file is opened
/// on the storage thread and decoded on a worker by the same frame reader export uses, so the
/// stage shows what the exported file will. Gives a null picture when the file is missing or
/// has no picture there.
class FramePicker : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FramePicker)

public:
    using Done = std::function<void(QImage)>;

    explicit FramePicker(QObject* parent = nullptr);
    ~FramePicker() override;

    /// Starts picking; a pick still under way is dropped without its answer.
    void pick(StudioStorageClient& studio, const std::string& fileId, double seconds, Done done);

private:
    void decode(int fd, double seconds, int generation);

    Done m_done;
    /// Counts picks, so that an answer for an earlier one is dropped.
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
};

} // namespace tellwave
