#include "platform/qt/qt_dialogs.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <set>
#include <vector>

namespace sx::platform::qt {

namespace {

struct ButtonChoice {
  QMessageBox::StandardButton qt;
  MessageResult result;
};

// The order matters twice: the first entry becomes the default button, and ShowMessageBox matches
// buttons to results by index. The list is never empty, which front() relies on there.
std::vector<ButtonChoice> ChoicesOf(MessageButtons buttons) {
  using Q = QMessageBox;
  using R = MessageResult;
  switch (buttons) {
    case MessageButtons::Ok:
      return {{Q::Ok, R::Ok}};
    case MessageButtons::OkCancel:
      return {{Q::Ok, R::Ok}, {Q::Cancel, R::Cancel}};
    case MessageButtons::AbortRetryIgnore:
      return {{Q::Abort, R::Abort}, {Q::Retry, R::Retry}, {Q::Ignore, R::Ignore}};
    case MessageButtons::YesNo:
      return {{Q::Yes, R::Yes}, {Q::No, R::No}};
    case MessageButtons::YesNoCancel:
      return {{Q::Yes, R::Yes}, {Q::No, R::No}, {Q::Cancel, R::Cancel}};
    case MessageButtons::RetryCancel:
      return {{Q::Retry, R::Retry}, {Q::Cancel, R::Cancel}};
  }
  return {{Q::Ok, R::Ok}};
}

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// Texts come with CR LF line ends; Qt wants line feeds.
QString PlainText(const std::string& text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Must follow the CR LF replacement: run first, it would turn "a\r\nb" into two line feeds and
  // show a blank line.
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// Abort/Retry/Ignore and Yes/No boxes have no escape answer: Esc and the close button do
// nothing, a button must be chosen (Qt would otherwise take Abort or No for Esc).
class NoEscape final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
      return true;
    // Ignoring the event keeps the window open, and returning true keeps it from QMessageBox's own
    // close handling.
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

std::string Utf8(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// A button label with its first letter as the access key, unless an earlier button has it.
QString WithAccessKey(const std::string& label, std::set<QChar>& taken) {
  QString text = PlainText(label);
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  if (!text.isEmpty() && text.front().isLetter() && taken.insert(text.front().toLower()).second)
    text.prepend(QLatin1Char('&'));
  return text;
}

// "Disk images (*.img *.ima)": the form QFileDialog reads a filter in.
QString FilterText(const FileFilter& filter) {
  QStringList patterns;
  for (const std::string& p : filter.patterns)
    patterns << QString::fromStdString(p);
  return PlainText(filter.name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
         QLatin1Char(')');
}

bool HasEscapeAnswer(MessageButtons buttons) {
  return buttons != MessageButtons::AbortRetryIgnore && buttons != MessageButtons::YesNo;
}

// A box with the icon, title and text every message box of the program shows.
void SetUpBox(QMessageBox& box, MessageIcon icon, const std::string& title,
              const std::string& text) {
  box.setIcon(IconOf(icon));
  box.setWindowTitle(PlainText(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(PlainText(text));
}

// Which of the box's buttons closed it; -1 when none did.
int ClickedIndex(const QMessageBox& box, const std::vector<QPushButton*>& buttons) {
  QAbstractButton* clicked = box.clickedButton();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i] == clicked) return static_cast<int>(i);
  return -1;
}

}  // namespace

MessageResult ShowMessageBox(QWidget* parent, const std::string& text, const std::string& title,
                             MessageIcon icon, MessageButtons buttons) {
  std::vector<ButtonChoice> choices = ChoicesOf(buttons);
  QMessageBox box(parent);
  SetUpBox(box, icon, title, text);
  std::vector<QPushButton*> made;
  for (const ButtonChoice& c : choices)
    made.push_back(box.addButton(c.qt));
  box.setDefaultButton(made.front());
  NoEscape noEscape;
  if (!HasEscapeAnswer(buttons)) box.installEventFilter(&noEscape);
  box.exec();
  if (const int i = ClickedIndex(box, made); i >= 0)
    return choices[static_cast<std::size_t>(i)].result;
  // Closed without a button (only boxes with an escape button can be): their escape answer.
  for (const ButtonChoice& c : choices)
    if (c.result == MessageResult::Cancel) return c.result;
  for (const ButtonChoice& c : choices)
    if (c.result == MessageResult::No) return c.result;
  return choices.front().result;
}

int ShowChoiceBox(QWidget* parent, const std::string& text, const std::string& title,
                  MessageIcon icon, const std::vector<std::string>& buttons, int escapeButton) {
  QMessageBox box(parent);
  SetUpBox(box, icon, title, text);
  std::vector<QPushButton*> made;
  std::set<QChar> taken;
  // One role for all keeps the buttons in the caller's order whatever the desktop's layout.
  for (const std::string& label : buttons)
    made.push_back(box.addButton(WithAccessKey(label, taken), QMessageBox::ActionRole));
  if (made.empty()) return escapeButton;
  box.setDefaultButton(made.front());
  if (escapeButton >= 0 && static_cast<std::size_t>(escapeButton) < made.size())
    box.setEscapeButton(made[static_cast<std::size_t>(escapeButton)]);
  box.exec();
  const int clicked = ClickedIndex(box, made);
  return clicked >= 0 ? clicked : escapeButton;
}

std::optional<std::string> AskText(QWidget* parent, const std::string& prompt,
                                   const std::string& title, const std::string& initial) {
  QInputDialog dialog(parent);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(PlainText(title));
  dialog.setLabelText(PlainText(prompt));
  dialog.setTextValue(PlainText(initial));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return Utf8(dialog.textValue());
}

std::optional<std::string> ChooseOpenFile(QWidget* parent, const std::string& title,
                                          const std::vector<FileFilter>& filters) {
  QStringList names;
  for (const FileFilter& f : filters)
    names << FilterText(f);
  QFileDialog dialog(parent, PlainText(title));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(names);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Utf8(dialog.selectedFiles().front());
}

}  // namespace sx::platform::qt
