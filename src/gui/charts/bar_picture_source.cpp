/*
 * Keeps the pictures for the last requested folder and labels, and announces with changed() when
 * another set, or none, is held. want() records the request, then either drops the pictures at
 * once or starts a task whose returned function stores the result.
 */
#include "gui/charts/bar_picture_source.h"

#include "core/readers/file_io.h"
#include "gui/task_runner.h"
#include "gui/texts.h"
#include "video/bar_pictures.h"

namespace brivano::gui {

namespace {
const std::string PICTURE_TASK = "bar_pictures";
}

BarPictureSource::BarPictureSource(TaskRunner& tasks, QObject* parent) : QObject(parent), tasks_(tasks) {}

void BarPictureSource::want(const std::string& folder, std::vector<std::string> labels, bool again) {
    // folder_ and labels_ hold the last request, not the last result, so a repeated call during a
    // running load returns here too.
    if (!again && folder == folder_ && labels == labels_) return;
    folder_ = folder;
    labels_ = std::move(labels);
    if (folder_.empty() || labels_.empty()) {
        tasks_.cancel(PICTURE_TASK);
        const bool had = pictures_ != nullptr;
        pictures_.reset();
        if (had) emit changed();
        return;
    }
    // The task gets its own copies, because a later want() may overwrite folder_ and labels_ while
    // it runs.
    tasks_.run(PICTURE_TASK, [this, folder = folder_, labels = labels_](const TaskContext& context) {
        auto pictures = video::BarPictures::load(core::path_from_utf8(folder), labels, context.stop_token());
        return std::function<void()>([this, pictures = std::move(pictures)] {
            pictures_ = pictures;
            emit changed();
        });
    });
}

QString bar_picture_status(const video::BarPictures& pictures, const std::vector<std::string>& shown) {
    QString text = QString::fromUtf8(texts::BAR_PICTURES_COUNT)
                       .arg(static_cast<qulonglong>(pictures.count_of(shown)))
                       .arg(static_cast<qulonglong>(shown.size()));
    for (std::size_t i = 0; i < pictures.notes().size(); ++i)
        text += (i == 0 ? QStringLiteral(" ") : QStringLiteral(" | ")) + QString::fromStdString(pictures.notes()[i]);
    return text;
}

}  // namespace brivano::gui
