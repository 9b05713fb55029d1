#include "sample/demo_contactos.h"

#include "sample/sqlite_writer.h"

namespace sample {

void fillContactos(SqliteFile &db)
{
    // Numbers as people type them: with the country code, with blanks, dashes and slashes,
    // with the trunk "0" and the mobile "15".
    // Flags: 1 True, 0 False, -1 Null. mailPGCB admits a contact to e-mail at all and decides
    // for payments and receipts; MAILOT for work orders, MAILOC for purchase orders.
    struct Contacto
    {
        const char *nombre;
        const char *telefono;
        const char *email;
        int pagos;
        int ordenesTrabajo;
        int ordenesCompra;
        const char *cuenta = nullptr;
    };
    static const Contacto existentes[] = {
        { "GONZÁLEZ, MARÍA", "+54 9 341 555-0101", "mgonzalez@clientes.example", 1, -1, 0 },
        { "PÉREZ, JUAN", "341 15 555-0102", "jperez@clientes.example", 1, 1, -1 },
        { "FERNÁNDEZ, LUCÍA", "0/11-5555 0103", "lfernandez@clientes.example", 1, 0, 1 },
        { "RODRÍGUEZ, CARLOS", "5491155550104", "crodriguez@clientes.example", 0, 1, 1 },
        { "GÓMEZ, ANA", "+54 351 555-0105", "agomez@clientes.example", 1, 1, -1 },
        { "LÓPEZ, DIEGO", "11 5555-0106", "dlopez@clientes.example", -1, -1, -1 },
        { "DÍAZ, SOFÍA", "(0261) 15-555-0107", "sdiaz@clientes.example", 1, 0, 0 },
        { "MARTÍNEZ, PABLO", "+54 9 223 555 0108", "pmartinez@clientes.example", 1, 1, 1 },
    };
    Insert update(db,
        QStringLiteral("UPDATE MA_CONTACTOS SET Telefono = ?, email = ?, mailPGCB = ?, "
                       "MAILOT = ?, MAILOC = ? WHERE Nombre_y_Apellido = ?"));
    for (const Contacto &c : existentes)
        update.row({ texto(c.telefono), texto(c.email), bandera(c.pagos), bandera(c.ordenesTrabajo),
            bandera(c.ordenesCompra), texto(c.nombre) });

    // Second contacts of two clients.
    static const Contacto segundos[] = {
        { "ACOSTA, ROBERTO", "+54 9 341 555-0201", "administracion.100001@clientes.example", 1, -1,
            -1, "100001" },
        { "SUÁREZ, ELENA", "341 555 0202", "ventas.100004@clientes.example", 0, 1, -1, "100004" },
    };
    Insert insert(db,
        QStringLiteral("INSERT INTO MA_CONTACTOS (CuentaRel, Nombre_y_Apellido, Domicilio, "
                       "Localidad, Telefono, email, mailPGCB, MAILOT, MAILOC) "
                       "SELECT Codigo, ?, Domicilio, Localidad, ?, ?, ?, ?, ? FROM MA_CUENTAS "
                       "WHERE TipoCuenta = 'C' AND Codigo = ?"));
    for (const Contacto &c : segundos)
        insert.row({ texto(c.nombre), texto(c.telefono), texto(c.email), bandera(c.pagos),
            bandera(c.ordenesTrabajo), bandera(c.ordenesCompra), texto(c.cuenta) });
}

} // namespace sample
