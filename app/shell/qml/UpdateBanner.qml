import QtQuick
import Tellwave.Shell

// "Tellwave x is ready.": the update banner of installations updated by hand. This program
// updates itself, so its source offers nothing and the banner stays hidden.
Rectangle {
    id: banner

    property WindowContext ctx
    readonly property UpdateBannerModel model: bannerModel

    visible: bannerModel.shown
    width: Math.min(720, parent ? parent.width - 32 : 720)
    height: 56
    radius: 12
    color: "#161618"
    Accessible.role: Accessible.AlertMessage

    UpdateBannerModel {
        id: bannerModel

        ctx: banner.ctx
    }

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.right: buttons.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        textFormat: Text.StyledText
        text: "<b>Tellwave " + bannerModel.version + " is ready.</b> Download it, then tap the file to install. Your scripts are kept."
        font.family: banner.ctx ? banner.ctx.theme.bodyFamily : ""
        font.pixelSize: 14
        color: "#F3F1EC"
    }
    Row {
        id: buttons

        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        TwButton {
            ctx: banner.ctx
            compact: true
            primary: true
            text: "Get the update"
            onClicked: bannerModel.getUpdate()
        }
        TwButton {
            ctx: banner.ctx
            compact: true
            text: "Not now"
            onClicked: bannerModel.notNow()
        }
    }
}
