// The sound player: one QSoundEffect per file, kept once loaded so that a sound starts at once the
// next time, and owned by the application so that they go before Qt does.
#include "gui/platform/sound_player.h"

#ifdef SCRIVAN_HAS_MULTIMEDIA
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#endif

namespace scrivan {
namespace {

SoundPlayer& replacedPlayer() {
    static SoundPlayer player;
    return player;
}

#ifdef SCRIVAN_HAS_MULTIMEDIA
void playWithEffect(const std::string& path) {
    static QHash<QString, QPointer<QSoundEffect>> effects;
    if (!QCoreApplication::instance())
        return;
    QString file = QString::fromStdString(path);
    QPointer<QSoundEffect>& effect = effects[file];
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setSource(QUrl::fromLocalFile(file));
    }
    effect->play();
}
#endif

}  // namespace

void playSoundFile(const std::string& path) {
    if (replacedPlayer()) {
        replacedPlayer()(path);
        return;
    }
#ifdef SCRIVAN_HAS_MULTIMEDIA
    playWithEffect(path);
#endif
}

void setSoundPlayer(SoundPlayer player) { replacedPlayer() = std::move(player); }

}  // namespace scrivan
