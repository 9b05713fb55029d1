-- Messaging on the main database: the sending log, the e-mail addresses of accounts and the
-- recipient list of the sender form.

CREATE TABLE MA_EMAILMOV (
    Id int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    De varchar(150) NULL,
    Para varchar(150) NULL,
    Asunto varchar(150) NULL,
    mensaje text NULL,
    adjunto text NULL,
    CodigoActivador varchar(50) NULL,
    FechaHora datetime NULL,
    Usuario varchar(30) NULL,
    TC char(4) NULL,
    IdComprobante varchar(20) NULL,
    Status varchar(255) NULL,
    Cuenta varchar(15) NULL,
    CuentaEmail varchar(100) NULL,
    Tipo char(1) NULL,
    contestadopor varchar(30) NULL,
    uidl varchar(100) NULL
)
GO

CREATE VIEW v_ma_emailmov AS
SELECT * FROM MA_EMAILMOV
GO

CREATE TABLE MA_CUENTASADIC (
    Codigo varchar(15) NOT NULL,
    Mail varchar(150) NULL,
    CONSTRAINT PK_MA_CUENTASADIC PRIMARY KEY (Codigo)
)
GO

CREATE VIEW vt_e_mail AS
SELECT a.Mail AS email, c.Razon_Social AS razonsocial, c.Codigo AS codigo
FROM MA_CUENTASADIC a
JOIN MA_CUENTAS c ON c.Codigo = a.Codigo
WHERE a.Mail IS NOT NULL AND a.Mail <> ''
GO
