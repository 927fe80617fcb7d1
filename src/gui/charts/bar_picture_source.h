#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace brivano::video {
class BarPictures;
}

namespace brivano::gui {

class TaskRunner;

// The pictures the preview draws beside its bars: read on a worker from the chosen folder for the
// preview's categories, once per folder and data set (not per drawn period).
class BarPictureSource : public QObject {
    Q_OBJECT
public:
    explicit BarPictureSource(TaskRunner& tasks, QObject* parent = nullptr);

    // Reads the pictures of `labels` from `folder` unless they are the ones held or being read (or
    // `again`: the user chose the folder anew, perhaps after adding pictures); an empty folder drops
    // them at once.
    void want(const std::string& folder, std::vector<std::string> labels, bool again = false);
    // Null without a folder or while the first reading runs.
    const std::shared_ptr<const video::BarPictures>& pictures() const { return pictures_; }
    const std::string& folder() const { return folder_; }

signals:
    // Other pictures (or none) are held now.
    void changed();

private:
    TaskRunner& tasks_;
    std::string folder_;
    std::vector<std::string> labels_;
    std::shared_ptr<const video::BarPictures> pictures_;
};

// "Bilder: 8 von 10 Kategorien." and after it the notes on skipped files, for the status line.
QString bar_picture_status(const video::BarPictures& pictures, const std::vector<std::string>& shown);

}  // namespace brivano::gui
