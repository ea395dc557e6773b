// Message catalogue: the language test and the texts of both languages.
#include "command/message_catalog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageCatalog, LanguageFollowsTheLocaleNameIgnoringCase) {
  const struct {
    const wchar_t* locale;
    bool russian;
  } cases[] = {
      {L"ru-RU", true},  {L"RU-ru", true},  {L"ru-ru", true},  {L"de-DE", false},  {L"uk-UA", false},
      {L"en-GB", false}, {L"en-US", false}, {L"", false},      {L"ru", false},     {L"ru-RU ", false},
      {L"ru_RU", false}, {L"ru-BY", false}, {L"be-RU", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale, c.locale + std::wcslen(c.locale)));
    EXPECT_EQ(isRussianLocale(c.locale), c.russian);
    const MessageCatalog m(c.locale);
    EXPECT_EQ(m.contourPrompt, c.russian ? L"Выберите контур обрезки[Создать контур / Настройки]"
                                         : L"Select a contour[Create / Options]");
    EXPECT_EQ(m.trimHeader, c.russian ? L"Обрезка" : L"Trim");
  }
}

TEST(MessageCatalog, RussianKeywordLettersAreCyrillic) {
  const MessageCatalog ru(L"ru-RU");
  ASSERT_EQ(ru.createKeyword.size(), 1u);
  ASSERT_EQ(ru.optionsKeyword.size(), 1u);
  EXPECT_EQ(ru.createKeyword[0], L'\u0421');
  EXPECT_EQ(ru.optionsKeyword[0], L'\u041D');
  EXPECT_NE(ru.createKeyword, L"C");  // a Latin C matches no Russian keyword
  // They are the first letters of the words in the prompt's brackets.
  EXPECT_NE(ru.contourPrompt.find(L"[" + ru.createKeyword), std::wstring::npos);
  EXPECT_NE(ru.contourPrompt.find(L"/ " + ru.optionsKeyword), std::wstring::npos);

  const MessageCatalog en(L"en-US");
  EXPECT_EQ(en.createKeyword, std::wstring(1, L'\u0043'));
  EXPECT_EQ(en.optionsKeyword, std::wstring(1, L'\u004F'));
  EXPECT_NE(en.contourPrompt.find(L"[" + en.createKeyword), std::wstring::npos);
  EXPECT_NE(en.contourPrompt.find(L"/ " + en.optionsKeyword), std::wstring::npos);
}

TEST(MessageCatalog, RussianTexts) {
  const MessageCatalog m(L"ru-RU");
  EXPECT_EQ(m.waitMessage, L"Подождите.Подгрузка библиотек");
  EXPECT_EQ(m.badContourMessage, L"Рамка либо с самопересечением, либо не замкнута");
  EXPECT_EQ(m.saveFailedMessage, L"не получилось сохранить последние изменения в файле настроек");
  EXPECT_EQ(m.clipboardMessage, L"Указанный кусок черрежа был скопирован в буфер обмена");
  EXPECT_EQ(m.xclipAdvice,
            L"Если вы пользовались обрезкой блоков, не забудьте выставить в новом чертеже системную переменную "
            L"XCLIPFRAME = 0 и не забудьте выставить ПСК \"По виду\"");
  EXPECT_EQ(m.solidsLabel, L"2D фигуры");
  EXPECT_EQ(m.helpLabel, L"Справка");
  EXPECT_EQ(m.exitLabel, L"Выход");
  EXPECT_EQ(m.includeHeader, L"Учитывать данный тип объектов");
}

TEST(MessageCatalog, EnglishTexts) {
  const MessageCatalog m(L"de-DE");
  EXPECT_EQ(m.insertPointPrompt, L"Insert point");
  EXPECT_EQ(m.scalePrompt, L"Scale factor");
  EXPECT_EQ(m.approximationFailedMessage, L"Contour approximation failed");
  EXPECT_EQ(m.copyContourFailedMessage, L"failed to copy contour");
  EXPECT_EQ(m.saveFailedMessage, L"failed to save changes in options data");
  EXPECT_EQ(m.xclipAdvice,
            L"If block \"trim flag\" was set, do not forget to set a system variable XCLIPFRAME = 0 and UCS "
            L"\"View\" for the new drawing file");
  EXPECT_EQ(m.otherLabel, L"other objects");
  EXPECT_EQ(m.clipboardLabel, L"to Clipboard");
  EXPECT_EQ(m.includeHeader, L"Consider this type of AutoCAD objects");
}

TEST(MessageCatalog, All35EntriesAreSetInEachLanguageInDeclarationOrder) {
  const MessageCatalog ru(L"ru-RU");
  const MessageCatalog en(L"en-GB");
  for (std::size_t i = 0; i < MessageCatalog::kEntryCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(ru.entry(i).empty());
    EXPECT_FALSE(en.entry(i).empty());
    EXPECT_NE(ru.entry(i), en.entry(i));  // no entry was left in the other language
    if (i > 0) {
      EXPECT_LT(&en.entry(i - 1), &en.entry(i));
    }
  }
  EXPECT_EQ(&en.entry(0), &en.createKeyword);
  EXPECT_EQ(&en.entry(14), &en.optionsTitle);  // the dialog's 21 entries start here
  EXPECT_EQ(&en.entry(30), &en.helpLabel);
  EXPECT_EQ(&en.entry(34), &en.trimHeader);
}

}  // namespace
