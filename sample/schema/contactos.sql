-- Contacts of accounts: the telephone that WhatsApp messages go to and the addresses of the
-- contact for the kinds of documents sent (payments, work orders, purchase orders).

ALTER TABLE MA_CONTACTOS ADD
    email varchar(150) NULL,
    mailPGCB varchar(150) NULL,
    MAILOT varchar(150) NULL,
    MAILOC varchar(150) NULL
GO
