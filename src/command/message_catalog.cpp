// Message catalogue: both wordings of every text and the language test.
#include "command/message_catalog.h"

#include <array>

namespace {

// Ties one member of the catalogue to its two wordings through a pointer to member, so the
// constructor can fill the strings in one loop. The rows must keep the order of the header's
// members, because entry() finds a text by row number. A table with fewer rows than kEntryCount
// would still compile and leave empty rows with null pointers.
struct Entry {
  std::wstring MessageCatalog::*member;
  // The literals live as long as the module; the constructor copies them into the strings.
  const wchar_t* russian;
  const wchar_t* english;
};

// Russian first, as the module was written; "черрежа" is the wording users know.
const std::array<Entry, MessageCatalog::kEntryCount> kEntries = {{
    {&MessageCatalog::createKeyword,
     L"С",
     L"C"},
    {&MessageCatalog::optionsKeyword,
     L"Н",
     L"O"},
    {&MessageCatalog::contourPrompt,
     L"Выберите контур обрезки[Создать контур / Настройки]",
     L"Select a contour[Create / Options]"},
    {&MessageCatalog::insertPointPrompt,
     L"Точка вставки",
     L"Insert point"},
    {&MessageCatalog::rotatePrompt,
     L"Поворот",
     L"Rotate"},
    {&MessageCatalog::scalePrompt,
     L"Масштабный коэффициент",
     L"Scale factor"},
    {&MessageCatalog::waitMessage,
     L"Подождите.Подгрузка библиотек",
     L"Wait. Loading files"},
    {&MessageCatalog::errorMessage,
     L"Ошибка",
     L"Error"},
    {&MessageCatalog::approximationFailedMessage,
     L"Не получилось обработать контур",
     L"Contour approximation failed"},
    {&MessageCatalog::badContourMessage,
     L"Рамка либо с самопересечением, либо не замкнута",
     L"Contour has self intersections"},
    {&MessageCatalog::copyContourFailedMessage,
     L"не получилось скопировать секущую рамку",
     L"failed to copy contour"},
    {&MessageCatalog::saveFailedMessage,
     L"не получилось сохранить последние изменения в файле настроек",
     L"failed to save changes in options data"},
    {&MessageCatalog::clipboardMessage,
     L"Указанный кусок черрежа был скопирован в буфер обмена",
     L"Objects have been copied to the clipboard"},
    {&MessageCatalog::xclipAdvice,
     L"Если вы пользовались обрезкой блоков, не забудьте выставить в новом чертеже системную переменную XCLIPFRAME = 0 и не забудьте выставить ПСК \"По виду\"",
     L"If block \"trim flag\" was set, do not forget to set a system variable XCLIPFRAME = 0 and UCS \"View\" for the new drawing file"},
    {&MessageCatalog::optionsTitle,
     L"Настройки",
     L"Options"},
    {&MessageCatalog::pointsLabel,
     L"точки",
     L"points"},
    {&MessageCatalog::textsLabel,
     L"однострочные тексты",
     L"single line texts"},
    {&MessageCatalog::mtextsLabel,
     L"многострочные тексты",
     L"multiline texts"},
    {&MessageCatalog::dimensionsLabel,
     L"размеры",
     L"dimensions"},
    {&MessageCatalog::blocksLabel,
     L"блоки",
     L"blocks"},
    {&MessageCatalog::rastersLabel,
     L"растры",
     L"rasters"},
    {&MessageCatalog::linearLabel,
     L"линейные объекты",
     L"linear objects"},
    {&MessageCatalog::hatchesLabel,
     L"штриховки",
     L"hatches"},
    {&MessageCatalog::regionsLabel,
     L"области",
     L"regions"},
    {&MessageCatalog::solidsLabel,
     L"2D фигуры",
     L"solids"},
    {&MessageCatalog::mlinesLabel,
     L"мультилинии",
     L"multilines"},
    {&MessageCatalog::otherLabel,
     L"остальные типы объектов",
     L"other objects"},
    {&MessageCatalog::rotateLabel,
     L"нужен поворот скопированного участка",
     L"rotate copied objects"},
    {&MessageCatalog::scaleLabel,
     L"возможность изменения масштаба",
     L"scale copied objects"},
    {&MessageCatalog::clipboardLabel,
     L"в буфер",
     L"to Clipboard"},
    {&MessageCatalog::helpLabel,
     L"Справка",
     L"Help"},
    {&MessageCatalog::applyLabel,
     L"Применить",
     L"Apply"},
    {&MessageCatalog::exitLabel,
     L"Выход",
     L"Exit"},
    {&MessageCatalog::includeHeader,
     L"Учитывать данный тип объектов",
     L"Consider this type of AutoCAD objects"},
    {&MessageCatalog::trimHeader,
     L"Обрезка",
     L"Trim"},
}};

// Folds only A to Z, by offset: 'R' becomes 'r', while '-' and Cyrillic letters pass unchanged.
// The result does not depend on the C locale, as towlower's would.
wchar_t foldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

bool isRussianLocale(const std::wstring& localeName) {
  static const std::wstring kRussian = L"ru-ru";
  // The length test comes first, so the loop stays in range and longer or shorter names fail: "ru"
  // is English, "RU-ru" passes.
  if (localeName.size() != kRussian.size()) return false;
  for (std::size_t i = 0; i < kRussian.size(); ++i) {
    // Only the argument is folded, so kRussian must stay in lower case. With "ru_RU" the
    // underscore differs from the hyphen at index 2 and the answer is English.
    if (foldAscii(localeName[i]) != kRussian[i]) return false;
  }
  return true;
}

MessageCatalog::MessageCatalog(const std::wstring& localeName) {
  const bool russian = isRussianLocale(localeName);
  // One flag decides all the rows, so the keywords and the prompt that shows them are in the same
  // language; askContour compares a reply with the keywords' first letters.
  for (const Entry& e : kEntries) this->*e.member = russian ? e.russian : e.english;
}

// The index is a row number from 0: 0 gives createKeyword and 14 gives optionsTitle, the first of
// the 21 dialog texts (35 - 21 = 14). at() throws std::out_of_range for 35 and above.
const std::wstring& MessageCatalog::entry(std::size_t index) const { return this->*kEntries.at(index).member; }
