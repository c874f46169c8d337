#pragma once
// The stored column layout of one grid view: custom captions, widths,
// visibility, order and alignment, kept in the element "GridColumnConfig"
// of "Config/qzClient.xml" under the owner's name (and a sub name when one
// was given), applied when the controller is made, and saved whenever it
// changes.
//
//     <GridColumnConfig>
//       <销售单>
//         <商品~~名称>
//           <Width>120</Width>
//           <DisplayText>品名</DisplayText>
//           <Visible>True</Visible>
//           <Position>0</Position>
//           <Alignment>0</Alignment>
//         </商品~~名称>
//
// An element is named by the column's caption at the time its property was
// made, with "~~" for every space (names a reader refuses are escaped by
// qzXml). Alignment: 0 left, 1 centre, 2 right.

#include "qzConsts.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>

class TcxGridDBColumn;
class TcxGridDBTableView;
class TDADataTable;
class TqzFormAction;
class QDomElement;

class TqzColumnProperty
{
public:
    explicit TqzColumnProperty(TcxGridDBColumn *column);

    QPointer<TcxGridDBColumn> Column;
    QString KeyCaption;
    int Width = 0;
    bool Visible = true;
    QString DisplayText;
    bool DefaultVisible = true;
    int Position = -1;
    int Alignment = 0;

    // Each setter writes the field and the column.
    void SetWidth(int width);
    void SetVisible(bool visible);
    void SetDisplayText(const QString &text);
    void SetPosition(int position);
    // 0 left, 1 centre, 2 right (another code: left).
    void SetAlignMent(int alignment);
};

using TqzColumnPropertyList = QList<TqzColumnProperty *>;

// Loads and saves the layout of one view.
class TGridColumnConfigurator
{
public:
    // Raises when there is no view.
    TGridColumnConfigurator(TcxGridDBTableView *view, const QString &subName);
    virtual ~TGridColumnConfigurator() = default;

    // Whether no usable layout is stored: an element missing, another
    // number of columns than count, or a column the view no longer shows.
    virtual bool IsNeverConfiged(const QString &objectName, int count) = 0;
    // Appends a property per stored column that the view shows, in the
    // file's order, and gives it the stored settings.
    virtual void LoadConfig(const QString &objectName, TqzColumnPropertyList &list) = 0;
    // Replaces the stored layout by the list's.
    virtual void SaveConfig(const QString &objectName, const TqzColumnPropertyList &list) = 0;

    TcxGridDBTableView *View() const { return m_view; }
    QString SubName() const { return m_subName; }

protected:
    // The view's visible column of that caption (letter case ignored).
    TcxGridDBColumn *visibleColumn(const QString &caption) const;

private:
    TcxGridDBTableView *m_view;
    QString m_subName;
};

class TXMLConfigurator : public TGridColumnConfigurator
{
public:
    using TGridColumnConfigurator::TGridColumnConfigurator;
    bool IsNeverConfiged(const QString &objectName, int count) override;
    void LoadConfig(const QString &objectName, TqzColumnPropertyList &list) override;
    // Raises "不能保存文件：<name>" when the file cannot be written; the
    // client configuration then reads the file again.
    void SaveConfig(const QString &objectName, const TqzColumnPropertyList &list) override;

    // A caption as an element name ("~~" for spaces) and back.
    static QString ElementName(const QString &caption);
    static QString CaptionOf(const QString &elementName);

private:
    // The element that holds the columns (null when missing).
    QDomElement columnsElement(const QString &objectName) const;
};

class TqzGridConfigStorage
{
public:
    TqzGridConfigStorage(TcxGridDBTableView *view, const QString &subName);
    bool IsNeverConfiged(const QString &objectName, int count) { return m_configurator->IsNeverConfiged(objectName, count); }
    void LoadConfig(const QString &objectName, TqzColumnPropertyList &list) { m_configurator->LoadConfig(objectName, list); }
    void SaveConfig(const QString &objectName, const TqzColumnPropertyList &list) { m_configurator->SaveConfig(objectName, list); }

private:
    std::unique_ptr<TGridColumnConfigurator> m_configurator;
};

using TqzChangeVisibleEvent = std::function<void(bool visible, TcxGridDBColumn *column)>;
using TqzGetColumnReadOnlyEvent = std::function<void(TDADataTable *dataSet, bool &readOnly)>;
using TqzChangeSizeEvent = std::function<void(TcxGridDBTableView *view, TcxGridDBColumn *column)>;

class TqzGridColumnController : public QObject
{
    Q_OBJECT
public:
    // The line view of a bill form (ftBill) or the result view of a query
    // form (ftQuery); column changes in the view are not followed. Raises
    // when the form type has no view.
    TqzGridColumnController(TqzFormAction *action, TqzFormType formType);
    // Follows the view's column resizes and moves, saving each at once.
    TqzGridColumnController(QObject *owner, TcxGridDBTableView *view, const QString &subName = QString());
    ~TqzGridColumnController() override;

    // Shows the customising dialog modally.
    virtual void Execute();

    // Applies the stored layout, or makes the design layout the managed
    // one when none is stored (columns tagged 1 hidden). Raises "%s
    // 网格中有相同标题的列!" when two visible columns share a caption then.
    void LoadProperties(TcxGridDBTableView *view);
    void LoadProperties();

    TqzColumnProperty *GetProperty(const QString &keyCaption) const;
    TqzColumnProperty *GetPropertyByCaption(const QString &displayText) const;
    TqzColumnProperty *GetPropertyByPosition(int position) const;
    void LoadConfig(const QString &objectName, TqzColumnPropertyList &list);
    void SaveConfig();

    void RefreshAlignment();
    void RefreshDefaultVisible();
    // Positions from the columns' places; and the columns put in the
    // properties' positions.
    void ReloadPropertyOrder();
    void SetGridColumnOrder();
    // The properties ordered by Position.
    void SortByPosition();

    // A column resized: its property takes the width and the layout is
    // saved. A column moved: positions are read again and saved. A column
    // without property changes nothing.
    void OnChangeSize(TcxGridDBTableView *view, TcxGridDBColumn *column);
    void OnPosChanged(TcxGridDBColumn *column = nullptr);

    // The owner's name, or the action's name for a form action.
    QString GetObjectName() const;

    TqzColumnPropertyList &Properties() { return m_properties; }
    bool NeverConfigured() const { return m_neverConfigured; }
    TcxGridDBTableView *GridView() const { return m_view; }
    QObject *OwnerObject() const { return m_owner; }

    TqzChangeVisibleEvent OnChangeVisible;
    TqzGetColumnReadOnlyEvent OnGetColumnReadOnly;

private:
    void clearProperties();

    QPointer<QObject> m_owner;
    QPointer<TcxGridDBTableView> m_view;
    std::unique_ptr<TqzGridConfigStorage> m_storage;
    TqzColumnPropertyList m_properties;
    bool m_neverConfigured = true;
};
