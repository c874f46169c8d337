#pragma once
// Objects that copy themselves wholesale (the class library's TPersistent):
// a class copies what it holds in Assign when the source is of its own kind,
// and in AssignTo when the destination is. Between unrelated classes the copy
// fails with EConvertError "Cannot assign a <source class> to a <destination
// class>". Descendants are QObjects, so their published properties are
// Q_PROPERTYs and the class names in the error are their C++ class names.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <exception>

class EConvertError : public std::exception
{
public:
    explicit EConvertError(const QString &message);
    const QString &message() const noexcept { return m_message; }
    // The message in UTF-8.
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

class TPersistent : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Copies Source into this object. The base asks Source to copy itself
    // into this one (AssignTo); a null Source is an error.
    virtual void Assign(const TPersistent *Source);
    // Copies this object into Dest; the base raises the assign error.
    virtual void AssignTo(TPersistent *Dest) const;

protected:
    // For a class T that derives straight from TPersistent and copies its
    // fields with copy(from, to): its Assign and AssignTo in one line each,
    //     void T::Assign(const TPersistent *Source) { AssignWith(Source, &CopyT); }
    //     void T::AssignTo(TPersistent *Dest) const { AssignToWith(Dest, &CopyT); }
    // Objects of another kind go to the base behaviour.
    template <class T>
    void AssignWith(const TPersistent *Source, void (*copy)(const T &, T &))
    {
        if (const T *from = qobject_cast<const T *>(Source))
            copy(*from, *static_cast<T *>(this));
        else
            TPersistent::Assign(Source);
    }
    template <class T>
    void AssignToWith(TPersistent *Dest, void (*copy)(const T &, T &)) const
    {
        if (T *to = qobject_cast<T *>(Dest))
            copy(*static_cast<const T *>(this), *to);
        else
            TPersistent::AssignTo(Dest);
    }

private:
    [[noreturn]] void AssignError(const TPersistent *Source) const;
};
