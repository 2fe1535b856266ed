import QtQuick
import Tellwave.Account

// The account's status dot: green online, amber reconnecting (pulsing), offline a hollow ring
// (the desk) or grey (the prompter home, while syncing).
Rectangle {
    id: dot

    required property AccountLook look
    property int state: AccountStatusModel.Offline
    property bool hollowOffline: true

    width: 8
    height: 8
    radius: 4
    color: state === AccountStatusModel.Online ? look.green
         : state === AccountStatusModel.Reconnecting ? look.amber
         : hollowOffline ? "transparent" : "#6b6b70"
    border.width: state === AccountStatusModel.Offline && hollowOffline ? 1.5 : 0
    border.color: look.muted

    SequentialAnimation on opacity {
        running: dot.state === AccountStatusModel.Reconnecting
        loops: Animation.Infinite
        alwaysRunToEnd: true
        NumberAnimation { to: 0.35; duration: 700 }
        NumberAnimation { to: 1; duration: 700 }
    }
}
