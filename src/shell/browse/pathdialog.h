// CPathSelectDlg, "RsLinx Path Selection": the module link asks the user
// for the module's path with it before each opening. It hosts the network
// browser (CRSWho); OK, or a double-click on a module, accepts the module
// selected at that moment, or the module path typed in the browser's
// address field.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "link/channel_factory.h"
#include "link/chassis_browse.h"

class QPushButton;

namespace krn {

class CRSWho;

class CPathSelectDlg : public QDialog {
  Q_OBJECT

 public:
  // `settingsApplication` is the program whose settings remember the
  // browser's devices; `channels` carry the browse requests (the ENET and
  // SIM drivers as the program bound them), each probe waiting
  // `browseTimeoutMs` for its answer.
  CPathSelectDlg(QString settingsApplication, ChannelFactory channels, QWidget* parent = nullptr,
                 uint32_t browseTimeoutMs = kBrowseTimeoutMs);
  ~CPathSelectDlg() override;

  CRSWho* m_rsWho;
  // Set on acceptance: the chosen module's path text.
  std::string m_routeText;

  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 public slots:
  // Takes the browser's chosen path and closes with OK.
  void accept() override;

 private:
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace krn
