#include "sample/demo_contactos.h"

#include "sample/sqlite_writer.h"

namespace sample {

namespace {

Value texto(const char *utf8)
{
    return utf8 ? Value(QString::fromUtf8(utf8)) : Value();
}

} // namespace

void fillContactos(SqliteFile &db)
{
    // Numbers as people type them: with the country code, with blanks, dashes and slashes,
    // with the trunk "0" and the mobile "15".
    struct Contacto
    {
        const char *nombre;
        const char *telefono;
        const char *email;
        const char *pagos;
        const char *ordenesTrabajo;
        const char *ordenesCompra;
    };
    static const Contacto existentes[] = {
        { "GONZÁLEZ, MARÍA", "+54 9 341 555-0101", "mgonzalez@clientes.example",
            "pagos.100001@clientes.example", nullptr, nullptr },
        { "PÉREZ, JUAN", "341 15 555-0102", "jperez@clientes.example", nullptr,
            "taller.100004@clientes.example", nullptr },
        { "FERNÁNDEZ, LUCÍA", "0/11-5555 0103", "lfernandez@clientes.example", nullptr, nullptr,
            "compras.100007@clientes.example" },
        { "RODRÍGUEZ, CARLOS", "5491155550104", "crodriguez@clientes.example", nullptr, nullptr,
            nullptr },
        { "GÓMEZ, ANA", "+54 351 555-0105", "agomez@clientes.example",
            "tesoreria.100013@clientes.example", "agomez@clientes.example", nullptr },
        { "LÓPEZ, DIEGO", "11 5555-0106", "dlopez@clientes.example", nullptr, nullptr, nullptr },
        { "DÍAZ, SOFÍA", "(0261) 15-555-0107", "sdiaz@clientes.example", nullptr, nullptr,
            nullptr },
        { "MARTÍNEZ, PABLO", "+54 9 223 555 0108", "pmartinez@clientes.example",
            "pagos.100022@clientes.example", "pmartinez@clientes.example",
            "compras.100022@clientes.example" },
    };
    Insert update(db,
        QStringLiteral("UPDATE MA_CONTACTOS SET Telefono = ?, email = ?, mailPGCB = ?, "
                       "MAILOT = ?, MAILOC = ? WHERE Nombre_y_Apellido = ?"));
    for (const Contacto &c : existentes)
        update.row({ texto(c.telefono), texto(c.email), texto(c.pagos), texto(c.ordenesTrabajo),
            texto(c.ordenesCompra), texto(c.nombre) });

    // Second contacts of two clients (the account code in the last field).
    static const Contacto segundos[] = {
        { "ACOSTA, ROBERTO", "+54 9 341 555-0201", "administracion.100001@clientes.example",
            "administracion.100001@clientes.example", nullptr, "100001" },
        { "SUÁREZ, ELENA", "341 555 0202", "ventas.100004@clientes.example", nullptr, nullptr,
            "100004" },
    };
    Insert insert(db,
        QStringLiteral("INSERT INTO MA_CONTACTOS (CuentaRel, Nombre_y_Apellido, Domicilio, "
                       "Localidad, Telefono, email, mailPGCB, MAILOT, MAILOC) "
                       "SELECT Codigo, ?, Domicilio, Localidad, ?, ?, ?, ?, ? FROM MA_CUENTAS "
                       "WHERE TipoCuenta = 'C' AND Codigo = ?"));
    for (const Contacto &c : segundos)
        insert.row({ texto(c.nombre), texto(c.telefono), texto(c.email), texto(c.pagos),
            texto(c.ordenesTrabajo), Value(), texto(c.ordenesCompra) });
}

} // namespace sample
