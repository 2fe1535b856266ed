import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// The Studio home: the edits, then the takes, newest first.
Rectangle {
    id: screen

    property WindowContext ctx

    color: ctx ? ctx.theme.background : "transparent"
    Component.onCompleted: takes.forceActiveFocus()

    StudioHomeModel {
        id: homeModel

        ctx: screen.ctx
    }

    TakeList {
        id: takes

        objectName: "takeList"
        readonly property int pageWidth: Math.min(1040, screen.width - 64)

        anchors.fill: parent
        anchors.leftMargin: (screen.width - pageWidth) / 2
        anchors.rightMargin: anchors.leftMargin
        ctx: screen.ctx
        home: homeModel
        onDeleteTakeRequested: takeId => confirm.ask(homeModel.deleteTakeQuestion(takeId), () => homeModel.deleteTake(takeId))
        onDeleteEditRequested: editId => confirm.ask(homeModel.deleteEditQuestion(editId), () => homeModel.deleteEdit(editId))
    }

    StudioToast {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        ctx: screen.ctx
        home: homeModel
    }

    StudioConfirm {
        id: confirm

        ctx: screen.ctx
        onClosed: takes.forceActiveFocus()
    }
}
